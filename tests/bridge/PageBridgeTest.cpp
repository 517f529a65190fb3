// window.external as pages see it: real pages in Qt WebEngine, served on
// loopback, calling the client synchronously.
#include <QJsonDocument>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "BridgeMembers.h"
#include "BridgeTestSupport.h"

namespace bridge_testing {
namespace {

TEST_F(PageBridgeTest, CompanyPagesHaveTheTenMembersFromTheirFirstScript) {
  // The page's own first script already sees the members and their answers.
  Serve("/early", "<html><head><script>"
                  "window.seen = [typeof window.external.printReady, window.external.printReady()];"
                  "</script></head><body></body></html>");
  // The inline script in the head runs while the page is still being parsed, so window.seen proves
  // that the members were there before any page code and that printReady answered within the same
  // script.
  ASSERT_TRUE(Load(Trusted("/early")));
  EXPECT_EQ(Eval("JSON.stringify(window.seen)").toString(), QStringLiteral("[\"function\",true]"));
  // Object.keys gives the names in the order they were added, so this check pins the order as well
  // as the set.
  EXPECT_EQ(Eval("Object.keys(window.external).join()").toString(),
            QStringLiteral("printReady,printMailLable,openTabView,getImportResult,importOrder,showWaitDialog,"
                           "hideWaitDialog,printToLocalService,isLocalServiceOn,writePrintLog"));
}

TEST_F(PageBridgeTest, FramesOfCompanyPagesHaveThemToo) {
  Serve("/framed", "<html><body><iframe src='/page'></iframe></body></html>");
  ASSERT_TRUE(Load(Trusted("/framed")));
  // The frame's relative src puts it on the same origin as its parent, which is what lets the
  // outer page's script reach into frames[0] and call the member there.
  EXPECT_EQ(Eval("frames[0].external.printReady()").toBool(), true);
}

TEST_F(PageBridgeTest, CompanyFramesInsideAForeignPageGetNoBridge) {
  // The framed company page reports what it sees to its (foreign) parent.
  Serve("/page-report", "<html><body><script>parent.postMessage(typeof window.external + ':' +"
                        " typeof (window.external || {}).printMailLable, '*');</script></body></html>");
  // The listener is installed before the iframe element is parsed, so the frame's message cannot
  // arrive unheard. The frame is on another origin, hence postMessage instead of reading frames[0]
  // directly.
  Serve("/framer", "<html><body><script>window.got = null; addEventListener('message', function (e) {"
                   " window.got = e.data; });</script><iframe src='" + Trusted("/page-report") +
                       "'></iframe></body></html>");
  ASSERT_TRUE(Load(Foreign("/framer")));
  // The message may come after the load has finished, so the page is asked again until window.got
  // is set.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return Eval("window.got !== null").toBool(); }, kPageWaitMs));
  // The first half shows that window.external itself still exists as an object there; the second
  // half shows that it lacks the client's members.
  EXPECT_EQ(Eval("window.got").toString(), QStringLiteral("object:undefined"));
  EXPECT_TRUE(host.queue.empty());
}

TEST_F(PageBridgeTest, OtherHostsGetNoBridgeAndForgedCallsAreRefused) {
  ASSERT_TRUE(Load(Foreign("/page")));
  EXPECT_EQ(Eval("typeof (window.external || {}).printMailLable").toString(), QStringLiteral("undefined"));

  // Even with the address of the bridge, the page's origin is refused.
  const QString forged = BridgeBase() + QStringLiteral("printMailLable?a=%5B%22W1%22%2C%22100*150%22%5D");
  // BridgeBase returns an empty string when no injected script holds the address. The forged text
  // would then be a relative URL that never aims at the bridge, and the checks below would prove
  // nothing.
  ASSERT_TRUE(forged.startsWith(QStringLiteral("shipdesk-external:/")));
  // The request is synchronous, as the third argument of open is false. A blocked one throws from
  // send, which the script turns into 'refused'; an answered one would return its text.
  const QString script = QStringLiteral(
                             "(function () { try { var r = new XMLHttpRequest(); r.open('GET', '%1', false);"
                             " r.send(null); return r.responseText; } catch (e) { return 'refused'; } })()")
                             .arg(forged);
  EXPECT_EQ(Eval(script).toString(), QStringLiteral("refused"));
  EXPECT_TRUE(host.queue.empty());
  EXPECT_TRUE(host.startedJobs.empty());
}

TEST_F(PageBridgeTest, MembersAnswerAsDesigned) {
  ASSERT_TRUE(Load(Trusted("/page")));
  EXPECT_EQ(Eval("window.external.printReady()").toBool(), true);
  EXPECT_EQ(Eval("window.external.printMailLable('W1@W2', '4.00*6.00')").toBool(), true);
  ASSERT_EQ(host.queue.size(), 1u);
  ExpectJob(0, "W1@W2", 4, 6);
  // The size text has nine characters and eight of them are kept in tname: "4.00*6.00" becomes
  // "4.00*6.0". Width and height still read 4 and 6.
  EXPECT_EQ(host.queue[0].tname, "4.00*6.0");
  EXPECT_EQ(host.startedJobs, std::vector<size_t>{0});

  EXPECT_EQ(Eval("window.external.isLocalServiceOn()").toBool(), false);
  // The host's answer is changed without reloading the page, so the next call must ask the host
  // again for the result to turn from false to true.
  host.serviceOn = 1;
  EXPECT_EQ(Eval("window.external.isLocalServiceOn()").toBool(), true);

  // The typeof is taken of the call's result, not of the member: a member without an answer gives
  // undefined. The text is compared in the ANSI code page, which is how the host receives it.
  EXPECT_EQ(Eval("typeof window.external.showWaitDialog('数据上传中')").toString(), QStringLiteral("undefined"));
  EXPECT_EQ(host.waitTexts, std::vector<CString>{Ansi("数据上传中")});
  Eval("window.external.hideWaitDialog()");
  EXPECT_EQ(host.waitHidden, 1);

  EXPECT_EQ(Eval("window.external.printToLocalService('模板', 'doc', '内容')").toBool(), true);
  ASSERT_EQ(host.directJobs.size(), 1u);
  EXPECT_EQ(CString(host.directJobs[0]->tname), Ansi("模板"));
  EXPECT_EQ(CString(host.directJobs[0]->value), Ansi("内容"));
  // This template name has 32 characters. It is refused before a job reaches the host, so
  // directJobs still holds just the earlier one.
  EXPECT_EQ(Eval("window.external.printToLocalService('12345678901234567890123456789012', 'doc', 'v')").toBool(),
            false);
  EXPECT_EQ(host.directJobs.size(), 1u);
}

TEST_F(PageBridgeTest, ImportStartsOnceAndThenReportsBusy) {
  ASSERT_TRUE(Load(Trusted("/page")));
  // Both calls run in one script. The first sets the host's importing flag, which the recorder
  // never clears, so the second finds it set and answers false after showing the message box
  // checked below.
  EXPECT_EQ(Eval("[window.external.importOrder(), window.external.importOrder()].join()").toString(),
            QStringLiteral("true,false"));
  EXPECT_EQ(host.importsStarted, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi("当前正在进行导入操作，请稍候再试！"));
  EXPECT_EQ(boxes[0].caption, platform::gui::ApplicationTitle());
}

TEST_F(PageBridgeTest, ImportResultIsTheFileInTheUsersOwnFolderAsText) {
  ASSERT_TRUE(Load(Trusted("/page")));
  EXPECT_EQ(Eval("window.external.getImportResult()").toString(), QString());
  // The shared temporary folder is anybody's: a file planted there is not read.
  testing_support::WriteFileBytes(m_work.path() / "ImportReslt.tmp", Ansi("planted"));
  // SetUp points TMPDIR at the work folder, so the planted file lies in the temporary folder as
  // the client sees it, and still the answer is empty.
  EXPECT_EQ(Eval("window.external.getImportResult()").toString(), QString());
  const std::filesystem::path own = bridge::ImportResultPath();
  ASSERT_FALSE(own.empty());
  testing_support::WriteFileBytes(own, Ansi("成功 3 条\r\n失败 0 条"));
  // The file's CR LF reaches the page as a single LF.
  EXPECT_EQ(Eval("window.external.getImportResult()").toString(), QStringLiteral("成功 3 条\n失败 0 条"));
  // Reading leaves the file in place, so a page can ask for the same result again.
  EXPECT_TRUE(std::filesystem::exists(own));
}

// Whatever is put in the file's place, the page gets "" at once: a pipe
// nobody writes to does not hold the window, a link to an endless device is
// not followed, a huge file is not read.
TEST_F(PageBridgeTest, ImportResultAnswersNothingAtOnceForWhatIsNoSmallFile) {
  ASSERT_TRUE(Load(Trusted("/page")));
  const std::filesystem::path own = bridge::ImportResultPath();
  ASSERT_FALSE(own.empty());
  // Each case puts something different at the same path. An ASSERT inside plant leaves just that
  // lambda, and the loop goes on to the check with the failure already recorded.
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"named pipe", [&] { ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0); }},
      {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", own); }},
      {"folder", [&] { std::filesystem::create_directory(own); }},
      {"huge file", [&] {
         // resize_file works on an existing file, so one byte is written first. The size then
         // becomes 8 << 30 bytes, which is 8 GiB.
         testing_support::WriteFileBytes(own, "x");
         std::filesystem::resize_file(own, std::uintmax_t{8} << 30);  // sparse: no disk used
       }},
      {"one byte past the bound",
       [&] { testing_support::WriteFileBytes(own, std::string(bridge::kImportResultMaxBytes + 1, 'x')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What the previous case left must go first, since mkfifo fails on an existing name.
    // remove_all takes files, folders and pipes, removes a link without following it, and accepts
    // a missing path.
    std::filesystem::remove_all(own);
    c.plant();
    EXPECT_EQ(Eval("window.external.getImportResult()").toString(), QString());
  }
  std::filesystem::remove_all(own);
  // The counterpart to the last case: exactly kImportResultMaxBytes is still read, one byte more
  // is not. The filler is ASCII, so bytes and characters count the same.
  testing_support::WriteFileBytes(own, std::string(bridge::kImportResultMaxBytes, 'y'));
  EXPECT_EQ(Eval("window.external.getImportResult()").toString().size(), qsizetype(bridge::kImportResultMaxBytes));
}

TEST_F(PageBridgeTest, OpenTabViewNavigatesThisTabPastTheFirstBar) {
  ASSERT_TRUE(Load(Trusted("/page")));
  EXPECT_EQ(Eval("window.external.openTabView('no bar here')").toBool(), false);
  EXPECT_EQ(Eval("window.external.openTabView('t|file:///etc/passwd')").toBool(), false);
  EXPECT_EQ(Eval("window.external.openTabView('t|javascript:alert(1)')").toBool(), false);
  // This address starts with "http:" but names no web page, so a test of the prefix alone would
  // let it through.
  EXPECT_EQ(Eval("window.external.openTabView('a|http:javascript:alert(1)')").toBool(), false);
  EXPECT_TRUE(navigations.empty());
  // Each refused address is named in the log once; a text without a bar
  // names none.
  const std::vector<std::pair<int, CString>> refused = {
      {1, Ansi("不是 http 或 https 网页的地址，未打开：file:///etc/passwd")},
      {1, Ansi("不是 http 或 https 网页的地址，未打开：javascript:alert(1)")},
      {1, Ansi("不是 http 或 https 网页的地址，未打开：http:javascript:alert(1)")}};
  // The whole log is compared: four refused calls leave three entries, because 'no bar here' adds
  // none.
  EXPECT_EQ(host.programLog, refused);
  // The target holds a bar of its own. Cutting at the first bar keeps "x=a|b" whole, while cutting
  // at the last would navigate to "b".
  const std::string target = Trusted("/early?x=a|b");
  // The spy has to exist before the call, because the navigation callback starts the load. This
  // test sets up no route for /early, so it waits for the load to end and does not ask whether it
  // succeeded.
  QSignalSpy finished(m_page, &QWebEnginePage::loadFinished);
  EXPECT_EQ(Eval(QStringLiteral("window.external.openTabView('标题|%1')").arg(QString::fromStdString(target)))
                .toBool(),
            true);
  EXPECT_EQ(navigations, std::vector<CString>{target});
  EXPECT_TRUE(testing_support::PumpUntil([&] { return finished.count() > 0; }, kPageWaitMs));
  EXPECT_EQ(m_page->url(), QUrl(QString::fromStdString(target)));
}

TEST_F(PageBridgeTest, PrintLogTakesTheMessageAsDataAndRefusesPathNames) {
  ASSERT_TRUE(Load(Trusted("/page")));
  std::filesystem::create_directories(m_work.path() / "printLog");
  Eval(R"(window.external.writePrintLog('A', 'B', '100% done %s %n 中文 &a=b+c#d?"\'\\'))");
  // The file name takes the second argument first: ('A', 'B') gives B_A.log.
  const std::string written = testing_support::ReadFileBytes(m_work.path() / "printLog" / "B_A.log");
  const std::string message = Ansi("100% done %s %n 中文 &a=b+c#d?\"'\\");
  EXPECT_NE(written.find("[ST]"), std::string::npos) << written;
  EXPECT_NE(written.find(message + "\r\n"), std::string::npos) << written;
  ASSERT_EQ(host.programLog.size(), 1u);
  EXPECT_EQ(host.programLog[0], std::make_pair(4, message));

  // Names that could reach outside the folder write no print log; the
  // program log still records the message.
  for (const char* script : {"window.external.writePrintLog('../../x', 'B', 'm')",
                             "window.external.writePrintLog('A', '..\\\\y', 'm')",
                             "window.external.writePrintLog('c:', 'B', 'm')",
                             "window.external.writePrintLog('/tmp/z', '', 'm')"})
    Eval(script);
  // One entry from the accepted call and four from the refused names make five.
  EXPECT_EQ(host.programLog.size(), 5u);
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_work.path()))
    files += entry.path().extension() == ".log";
  EXPECT_EQ(files, 1u);
}

// A page's line breaks cannot add a line of their own to the print log.
TEST_F(PageBridgeTest, PrintLogMessageStaysOneLine) {
  ASSERT_TRUE(Load(Trusted("/page")));
  std::filesystem::create_directories(m_work.path() / "printLog");
  // The raw string leaves \r and \n to the page's script, which turns them into real line breaks
  // before the call.
  Eval(R"(window.external.writePrintLog('A', 'C', 'ok\r\n[ER]2014-03-05 09:07:02 forged\n'))");
  const std::string written = testing_support::ReadFileBytes(m_work.path() / "printLog" / "C_A.log");
  // "[ST]" + "YYYY-MM-DD hh:mm:ss" + " " + the message, escaped.
  ASSERT_GT(written.size(), 24u) << written;
  EXPECT_EQ(written.substr(0, 4), "[ST]");
  // The message starts at 24: 4 characters of tag, 19 of date and time, and a space. Its breaks
  // appear as a backslash and a letter, and the one real CR LF is the line's own end.
  EXPECT_EQ(written.substr(24), "ok\\r\\n[ER]2014-03-05 09:07:02 forged\\n\r\n");
}

TEST_F(PageBridgeTest, The102ndLabelJobEmptiesTheQueueFirst) {
  ASSERT_TRUE(Load(Trusted("/page")));
  // The loop leaves 101 entries, so the queue is emptied when a call finds more than 100, not when
  // it reaches 100. The next call finds 101, clears them and adds its own job at index 0.
  Eval("for (var i = 0; i < 101; ++i) window.external.printMailLable('W' + i, '100*150');", kLongScriptWaitMs);
  ASSERT_EQ(host.queue.size(), 101u);
  EXPECT_EQ(Eval("window.external.printMailLable('LAST', '100*150')").toBool(), true);
  ASSERT_EQ(host.queue.size(), 1u);
  EXPECT_EQ(host.queue[0].orderIds, "LAST");
  EXPECT_EQ(host.startedJobs.back(), 0u);
}

TEST_F(PageBridgeTest, AThousandLabelCallsKeepTheQueueBounded) {
  ASSERT_TRUE(Load(Trusted("/page")));
  EXPECT_EQ(Eval("var ok = 0; for (var i = 0; i < 1000; ++i) ok += window.external.printMailLable('W' + i, "
                 "'100*150') === true; ok",
                 kLongScriptWaitMs)
                .toInt(),
            1000);
  // Emptied at calls 102, 203, ..., 910: the last 91 calls are queued.
  ASSERT_EQ(host.queue.size(), 91u);
  // Call 910 passes i = 909, so W909 is the first job after the last emptying, and 1000 - 909 = 91
  // remain.
  EXPECT_EQ(host.queue.front().orderIds, "W909");
  EXPECT_EQ(host.queue.back().orderIds, "W999");
  // Emptying the queue does not skip a start: the host was asked to start a job for all 1000
  // calls.
  EXPECT_EQ(host.startedJobs.size(), 1000u);
}

TEST_F(PageBridgeTest, OddArgumentsAreTakenAsTexts) {
  ASSERT_TRUE(Load(Trusted("/page")));
  // Missing texts are empty, extra ones dropped, others made text.
  EXPECT_EQ(Eval("window.external.printMailLable()").toBool(), true);
  // The number arrives as "12345", the object through its toString as "4*6", and the third
  // argument is dropped.
  EXPECT_EQ(Eval("window.external.printMailLable(12345, {toString: function () { return '4*6'; }}, 'extra')")
                .toBool(),
            true);
  EXPECT_EQ(Eval("window.external.openTabView(null)").toBool(), false);
  EXPECT_EQ(Eval("window.external.printReady('x', 1, {})").toBool(), true);
  ASSERT_EQ(host.queue.size(), 2u);
  ExpectJob(0, "", 0, 0);
  ExpectJob(1, "12345", 4, 6);

  // A megabyte text reaches the client; beyond what an address can carry,
  // the call answers as failed and changes nothing.
  EXPECT_EQ(Eval("window.external.printMailLable('x'.repeat(1000000), '1*1')").toBool(), true);
  EXPECT_EQ(host.queue.back().orderIds.size(), 1000000u);
  EXPECT_EQ(Eval("window.external.printMailLable('x'.repeat(4000000), '1*1')").toBool(), false);
  // Two jobs from the odd calls and one from the megabyte text make three; the refused text added
  // none.
  EXPECT_EQ(host.queue.size(), 3u);
}

TEST_F(PageBridgeTest, WithoutTheApplicationMembersAnswerFailed) {
  // This undoes the registration made in SetUp. Members that need the host answer false, while
  // printReady answers true without it.
  SetBridgeHost(nullptr);
  ASSERT_TRUE(Load(Trusted("/page")));
  EXPECT_EQ(Eval("[window.external.printMailLable('W', '1*1'), window.external.importOrder(),"
                 " window.external.isLocalServiceOn(), window.external.printReady()].join()")
                .toString(),
            QStringLiteral("false,false,false,true"));
}

TEST_F(PageBridgeTest, CallsWhileTheTabClosesEndQuietly) {
  ASSERT_TRUE(Load(Trusted("/page")));
  // runJavaScript returns at once and the loop's calls are served as events are pumped, which is
  // what allows the tab to close between them.
  m_page->runJavaScript(QStringLiteral("for (var i = 0; i < 200; ++i) window.external.printMailLable('W', '1*1');"));
  // Waiting for the first started job makes sure that the close comes after calls have begun, so
  // the count below is at least 1.
  testing_support::PumpUntil([&] { return !host.startedJobs.empty(); }, kPageWaitMs);
  m_owner.reset();  // the page and its bridge go while calls may be on the way
  const std::size_t startedAtClose = host.startedJobs.size();
  testing_support::PumpFor(300);
  // Calls still on the way when the tab went change nothing; those before
  // were each queued and started by the queue's rule (emptied past 100).
  EXPECT_EQ(host.startedJobs.size(), startedAtClose);
  ASSERT_GE(startedAtClose, 1u);
  EXPECT_LE(startedAtClose, 200u);
  // The queue holds 101 jobs at most and then restarts at 1: 101 starts leave 101 jobs, 102 leave
  // 1, and 200 leave 199 % 101 + 1 = 99.
  EXPECT_EQ(host.queue.size(), (startedAtClose - 1) % 101 + 1);
  for (const auto& job : host.queue) EXPECT_EQ(job.orderIds, "W");
}

}  // namespace
}  // namespace bridge_testing
