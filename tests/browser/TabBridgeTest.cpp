// Every tab's window.external answers, however the tab was opened (the
// engine gives a tab it opens for a page new contents of its own), and only
// web pages ever load into a tab.
#include <QTest>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <memory>

#include "BridgeHost.h"
#include "BrowserTestSupport.h"
#include "RecordingBridgeHost.h"

namespace browser_testing {
namespace {

class TabBridgeTest : public BrowserTabsTest {
 protected:
  void SetUp() override {
    BrowserTabsTest::SetUp();
    SetBridgeHost(&host);
    // What a local file would do if a tab ever showed it: call home.
    testing_support::WriteFileBytes(SecretFile(), SecretPage("file"));
    m_server.Route("*", "/secret", simhttp::Reply::Html(SecretPage("http")));
    m_server.Route("*", "/to-file", simhttp::Reply::Redirect(SecretUrl()));
  }
  void TearDown() override {
    BrowserTabsTest::TearDown();
    SetBridgeHost(nullptr);
  }

  std::filesystem::path SecretFile() const { return m_work.path() / "secret.html"; }
  std::string SecretUrl() const { return "file://" + SecretFile().string(); }
  std::string SecretPage(const char* from) const {
    return "<html><head><title>secret</title></head><body><img src='" + Url("/called-home?") + from +
           "'></body></html>";
  }
  size_t CalledHome(const char* from) const { return Requests(std::string("/called-home?") + from); }

  // The value of `script` in the tab's page.
  static QVariant Eval(CFVGroupView* view, const QString& script) {
    auto value = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    view->GetApplication()->runJavaScript(script, [value, done](const QVariant& v) {
      *value = v;
      *done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return *done; })) << script.toStdString();
    return *value;
  }

  // The tab's page prints `orderId` through its window.external and says
  // whether it was asked ready first.
  bool PrintsFrom(CFVGroupView* view, const std::string& orderId) {
    const size_t before = host.queue.size();
    const QVariant answer =
        Eval(view, QStringLiteral("[window.external.printReady(), window.external.printMailLable('%1', '4*6')].join()")
                       .arg(QString::fromStdString(orderId)));
    return answer.toString() == QStringLiteral("true,true") && host.queue.size() == before + 1 &&
           host.queue.back().orderIds == orderId;
  }

  // The tab the page in `opener` opens with `script`, once it has loaded.
  CFVGroupView* OpenedBy(CFVGroupView* opener, const char* script) {
    const int before = m_frame->count();
    RunScript(opener, script);
    if (!WaitUntil([&] { return m_frame->count() == before + 1; })) return nullptr;
    CFVGroupView* opened = m_frame->ViewAt(before);
    return WaitFirstLoad(opened) ? opened : nullptr;
  }

  // Clicks the home page's link `id` as a user does.
  CFVGroupView* OpenedByClickOn(CFVGroupView* home, const char* id) {
    m_frame->setCurrentWidget(home->GetParentFrame());
    const QVariantList box =
        Eval(home, QStringLiteral("(function (r) { return [r.left + r.width / 2, r.top + r.height / 2]; })"
                                  "(document.getElementById('%1').getBoundingClientRect())")
                       .arg(QString::fromLatin1(id)))
            .toList();
    if (box.size() != 2) return nullptr;
    const QPoint at(box[0].toInt(), box[1].toInt());
    // The user sees the home tab; its page takes input once its frame is on
    // the screen.
    if (!WaitPainted(home, QPoint(5, 5), QColor(0x1f, 0x5f, 0xa8))) return nullptr;
    const int before = m_frame->count();
    QWidget* input = QWebEngineView::forPage(home->GetApplication())->focusProxy();
    if (!input) return nullptr;
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, at);
    if (!WaitUntil([&] { return m_frame->count() == before + 1; })) return nullptr;
    CFVGroupView* opened = m_frame->ViewAt(before);
    return WaitFirstLoad(opened) ? opened : nullptr;
  }

  bridge_testing::RecordingHost host;
};

TEST_F(TabBridgeTest, EveryTabsBridgeAnswersHoweverTheTabWasOpened) {
  CFVGroupView* home = HomeTab();
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(PrintsFrom(home, "HOME"));

  CFVGroupView* byScript = OpenedBy(home, "window.open('/print')");
  ASSERT_NE(byScript, nullptr);
  EXPECT_TRUE(PrintsFrom(byScript, "SCRIPT"));

  CFVGroupView* byLink = OpenedByClickOn(home, "orders");
  ASSERT_NE(byLink, nullptr);
  EXPECT_EQ(byLink->GetApplication()->url().path(), "/orders");
  EXPECT_TRUE(PrintsFrom(byLink, "LINK"));

  CFVGroupView* byOpenedTab = OpenedBy(byScript, "window.open('/import')");
  ASSERT_NE(byOpenedTab, nullptr);
  EXPECT_TRUE(PrintsFrom(byOpenedTab, "SECOND"));

  // A tab the client opens itself, as for a menu item or a message.
  CFVGroupView* byClient = NewTab();
  ASSERT_TRUE(Load(byClient, Url("/orders")));
  EXPECT_TRUE(PrintsFrom(byClient, "CLIENT"));

  // openTabView moves an opened tab on; a reload keeps its bridge too.
  ASSERT_TRUE(LoadsAfter(byScript, [&] {
    EXPECT_EQ(Eval(byScript, QStringLiteral("window.external.openTabView('t|%1')")
                                 .arg(QString::fromStdString(Url("/orders?moved")))),
              QVariant(true));
  }));
  EXPECT_TRUE(PrintsFrom(byScript, "MOVED"));
  ASSERT_TRUE(LoadsAfter(byLink, [&] { byLink->OnCmdMsg(ID_PAGE_REFRESH); }));
  EXPECT_TRUE(PrintsFrom(byLink, "RELOADED"));

  // An opened tab's calls still go only in its own name.
  const QString homeCall = [&] {
    const QString source = home->GetApplication()->scripts().toList().value(0).sourceCode();
    const qsizetype at = source.indexOf(QStringLiteral("shipdesk-external:/"));
    return source.mid(at, source.indexOf(u'"', at) - at);
  }();
  ASSERT_TRUE(homeCall.startsWith(QStringLiteral("shipdesk-external:/")));
  const size_t queued = host.queue.size();
  EXPECT_EQ(Eval(byScript, QStringLiteral("(function () { try { var q = new XMLHttpRequest();"
                                          " q.open('GET', '%1printMailLable?a=' +"
                                          " encodeURIComponent(JSON.stringify(['FORGED', '4*6'])), false);"
                                          " q.send(null); return q.responseText; } catch (e) { return 'refused'; } })()")
                               .arg(homeCall))
                .toString(),
            QStringLiteral("refused"));
  EXPECT_EQ(host.queue.size(), queued);
}

// Whatever the client is asked to load into a tab, only a web page loads;
// anything else leaves one log line naming it.
TEST_F(TabBridgeTest, TheClientLoadsOnlyWebPagesIntoATab) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  const std::string refused[] = {
      SecretUrl(),
      "FILE://" + SecretFile().string(),
      "file:" + SecretFile().string(),
      "javascript:fetch('/called-home?script')",
      "data:text/html,<img src='" + Url("/called-home?data") + "'>",
      "about:blank",
      "shipdesk-external:/token/printReady",
      "ftp://127.0.0.1/secret.html",
      "http:///secret.html",
      "",
  };
  for (const std::string& address : refused) {
    SCOPED_TRACE(address);
    host.programLog.clear();
    QSignalSpy started(view->GetApplication(), &QWebEnginePage::loadStarted);
    view->Navigate2(address);
    view->Navigate2(address, "data=1");
    EXPECT_EQ(started.count(), 0);
    ASSERT_EQ(host.programLog.size(), 2u);
    EXPECT_EQ(host.programLog[0].first, 1);
    EXPECT_EQ(host.programLog[0].second, Ansi("不是 http 或 https 网页的地址，未打开：") + address);
  }
  EXPECT_EQ(view->GetApplication()->url().path(), "/home");
  // Below the view, the tab's page itself takes no local file either.
  EXPECT_TRUE(LoadsAfter(view, [&] { view->GetApplication()->load(QUrl(QString::fromStdString(SecretUrl()))); }));
  EXPECT_FALSE(view->GetApplication()->url().isLocalFile());

  // The same page as a web page does call home: nothing above did.
  ASSERT_TRUE(Load(view, Url("/secret")));
  ASSERT_TRUE(WaitUntil([&] { return CalledHome("http") == 1; }));
  for (const char* from : {"file", "script", "data"}) EXPECT_EQ(CalledHome(from), 0u) << from;
}

// A page cannot bring a local file into a tab or any frame of it: not by a
// redirect of its server, a frame, a link, a script or a new window.
TEST_F(TabBridgeTest, NoPageBringsALocalFileIntoATab) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  const QString file = QString::fromStdString(SecretUrl());

  // The server's redirect: the tab stays at the address that redirected.
  Load(view, Url("/to-file"));
  EXPECT_EQ(view->GetApplication()->url().path(), "/to-file");

  // A link, a script, a new window, a frame: the engine refuses these as
  // the page asks; the tab then goes on to a web page of its own.
  const QString attempts[] = {
      QStringLiteral("location.href = '%1'").arg(file),
      QStringLiteral("var a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a); a.click()")
          .arg(file),
      QStringLiteral("window.open('%1')").arg(file),
      QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f)").arg(file),
  };
  const int tabs = m_frame->count();
  for (const QString& attempt : attempts) {
    SCOPED_TRACE(attempt.toStdString());
    ASSERT_TRUE(Load(view, Url("/home")));
    EXPECT_TRUE(Eval(view, attempt + QStringLiteral("; true")).toBool());
    m_server.ClearRequests();
    ASSERT_TRUE(Load(view, Url("/secret")));
    ASSERT_TRUE(WaitUntil([&] { return CalledHome("http") == 1; }));
    EXPECT_EQ(CalledHome("file"), 0u);
  }
  EXPECT_EQ(m_frame->count(), tabs);
  // Nor can it read one.
  EXPECT_EQ(Eval(view, QStringLiteral("(function () { try { var q = new XMLHttpRequest(); q.open('GET', '%1', false);"
                                      " q.send(null); return q.responseText; } catch (e) { return 'refused'; } })()")
                           .arg(file))
                .toString(),
            QStringLiteral("refused"));
  for (int i = 0; i < m_frame->count(); ++i)
    EXPECT_FALSE(m_frame->ViewAt(i)->GetApplication()->url().isLocalFile()) << "tab " << i;
}

}  // namespace
}  // namespace browser_testing
