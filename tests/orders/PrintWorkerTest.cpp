// The label print worker and the direct-print worker on their threads,
// against the simulator, a private CUPS scheduler and real Ghostscript.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "GhostscriptPrint.h"
#include "LabelDownload.h"
#include "PrintDirectJob.h"
#include "PrintLock.h"
#include "PrintOrderJob.h"
#include "PrintTestSupport.h"
#include "platform/ProgramRun.h"

namespace printtest {
namespace {

using simtest::SimulatorProcess;

// Runs label jobs through PrintOrderThreadProc on a worker while the test thread pumps the GUI
// loop. The outcome is then read from four places: the events and results in m_host, the message
// boxes, the simulator's request log and the printer's output. The scheduler and the simulator are
// shared by the whole suite, so a test that changes a printer has to put it back.
class LabelWorkerTest : public PrintFixture {
 protected:
  // Blocks until the worker ends and returns the last result in m_host. Results pile up there over
  // several calls in one test, so the last one belongs to this job. If the worker reported
  // nothing, both strings come back empty.
  RecordingHost::Result PrintOne(const ORDER_PRINT_INFO& job) {
    EXPECT_TRUE(RunOnWorker([&] { PrintOrderThreadProc(job, m_host); }));
    const auto results = m_host.Results();
    return results.empty() ? RecordingHost::Result{} : results.back();
  }
  // Pages written since SetUp took its count; pages of earlier tests stay in the printer's output.
  // A job still being printed is not counted, so tests that expect a page use WaitForPrinted
  // first.
  size_t NewlyPrinted() const { return cups->Printed().size() - m_printedBefore; }
};

// Optimisation is off here, so the order-file service must not be asked at all.
TEST_F(LabelWorkerTest, HttpLabelPrintsAsAFourBySixPageAndReportsSuccess) {
  const auto result = PrintOne(Job("SF1001"));
  EXPECT_EQ(result.orderIds, "SF1001");
  EXPECT_EQ(result.text, Ansi("成功！"));
  // The result is sent before the wait dialog closes; the exact list also rules out a second wait
  // message.
  EXPECT_EQ(m_host.Events(),
            (std::vector<std::string>{"wait:" + Ansi("开始下载"), "result:SF1001", "close"}));
  EXPECT_TRUE(Boxes().empty());

  const auto labels = RequestsTo("/label/pdf");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].target, "/label/pdf");  // cut before the "?"
  // The size text comes from Job, and the digest is taken over the order ids exactly as they are
  // sent.
  EXPECT_EQ(labels[0].body, "order_id=SF1001&tname=4*6&jmm=" + LabelDigest("SF1001"));
  EXPECT_TRUE(RequestsTo("/soap/orderfile").empty());

  // The scheduler writes the page in its own time, so the file is awaited before the output is
  // listed.
  ASSERT_TRUE(cups->WaitForPrinted(m_printedBefore + 1));
  const auto printed = cups->Printed();
  // Earlier tests' pages are in the same list; the latest modification time picks this test's
  // page. 4 by 6 inches at 72 points an inch gives 288 x 432.
  std::filesystem::path newest;
  for (const auto& file : printed) {
    if (newest.empty() || std::filesystem::last_write_time(file) > std::filesystem::last_write_time(newest)) newest = file;
  }
  EXPECT_EQ(PdfInfo(newest), "Pages: 1\nPage size: 288 x 432 pts\nPage rot: 0\n");
}

// The log is compared as a whole, so an extra, missing or reordered line fails the test.
// LogMessages has already replaced times and paths, which differ from run to run.
TEST_F(LabelWorkerTest, EveryStepIsLoggedForTheHttpAndTheSoapSource) {
  PrintOne(Job("SF8001"));
  SetOptimize(TRUE);
  PrintOne(Job("LABEL-8@"));
  // Eight lines for each job. The sources differ in the second line only: HTTP names the file it
  // downloads to, SOAP gives the time spent on the internal network.
  const std::vector<std::string> expected = {
      Ansi("开始下载运单：SF8001"),      Ansi("下载运单到文件：<file>"), Ansi("下载时间所花时间为：N ms"),
      Ansi("文件下载成功！"),            Ansi("开始打印文件：<file>"),   Ansi("运单尺寸为：4*6"),
      Ansi("打印成功！"),                Ansi("总时间为：N ms"),
      Ansi("开始下载运单：LABEL-8@"),    Ansi("内网浪费时间为：N ms"),   Ansi("下载时间所花时间为：N ms"),
      Ansi("文件下载成功！"),            Ansi("开始打印文件：<file>"),   Ansi("运单尺寸为：4*6"),
      Ansi("打印成功！"),                Ansi("总时间为：N ms"),
  };
  EXPECT_EQ(LogMessages(), expected);
}

// Order ids come from a page, which can put a NUL into them: the log line
// keeps what follows it, the NUL escaped as every control byte is.
TEST_F(LabelWorkerTest, ANulInThePagesOrderIdsDoesNotCutTheLogLine) {
  // The explicit length of 8 keeps the NUL and TAIL; built from the bare literal, the string would
  // end after SF1.
  PrintOne(Job(std::string("SF1\0TAIL", 8)));
  EXPECT_TRUE(Logged(Ansi("开始下载运单：") + "SF1\\x00TAIL"))
      << testing_support::ReadFileBytes(m_work.path() / "app.log");
}

// A quote, double quotes, blanks and a percent sign in the folder name become part of the label
// file's path. Split or unquoted anywhere on the way to Ghostscript, the path would name no file
// and the print would fail.
TEST_F(LabelWorkerTest, QuotesBlanksAndPercentInTheLabelPathStayOneArgument) {
  const auto folder = m_work.path() / "it's a \"100%\" folder";
  std::filesystem::create_directory(folder);
  ::setenv("TMPDIR", folder.c_str(), 1);
  // The path is set again after TMPDIR changes, in the same order as in SetUp, so that the label
  // folder falls under the new folder. TearDown restores TMPDIR.
  COptionCtrl().SetPathInfo((m_work.path() / "Shipdesk").c_str());
  EXPECT_EQ(PrintOne(Job("SF9001")).text, Ansi("成功！"));
  EXPECT_TRUE(cups->WaitForPrinted(m_printedBefore + 1));
}

// The height goes from the job into the page size: 8 inches times 72 points is 576, the width
// stays at 288.
TEST_F(LabelWorkerTest, EightInchLabelPrintsAt288By576) {
  const auto result = PrintOne(Job("SF1002", 4, 8));
  EXPECT_EQ(result.text, Ansi("成功！"));
  ASSERT_TRUE(cups->WaitForPrinted(m_printedBefore + 1));
  bool found = false;
  for (const auto& file : cups->Printed()) found |= PdfInfo(file).find("288 x 576 pts") != std::string::npos;
  EXPECT_TRUE(found);
}

// The trailing @ ends an id. It is cut for the SOAP request, which asks for LABEL-7, but the
// result goes back under LABEL-7@, the ids as the caller gave them.
TEST_F(LabelWorkerTest, SoapServiceServesASingleIdWithOptimisationOn) {
  SetOptimize(TRUE);
  const auto result = PrintOne(Job("LABEL-7@"));
  EXPECT_EQ(result.orderIds, "LABEL-7@");
  EXPECT_EQ(result.text, Ansi("成功！"));
  const auto soap = RequestsTo("/soap/orderfile");
  ASSERT_FALSE(soap.empty());
  EXPECT_NE(soap[0].body.find("<OrderId>LABEL-7</OrderId>"), std::string::npos);
  EXPECT_TRUE(RequestsTo("/label/pdf").empty());
}

// A1@B2@ holds two ids, and the order-file service is passed over without a single request. The
// HTTP form carries the whole list with its @ signs unescaped.
TEST_F(LabelWorkerTest, SeveralIdsGoOverHttpEvenWithOptimisationOn) {
  SetOptimize(TRUE);
  const auto result = PrintOne(Job("A1@B2@"));
  EXPECT_EQ(result.text, Ansi("成功！"));
  EXPECT_TRUE(RequestsTo("/soap/orderfile").empty());
  const auto labels = RequestsTo("/label/pdf");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].body, "order_id=A1@B2@&tname=4*6&jmm=" + LabelDigest("A1@B2@"));
}

// A fault costs the user one message box but not the label: the same job goes on over HTTP and
// still reports success.
TEST_F(LabelWorkerTest, SoapFaultIsShownThenHttpFallsBack) {
  SetOptimize(TRUE);
  const auto result = PrintOne(Job("FAULT@"));
  EXPECT_EQ(result.text, Ansi("成功！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("打印优化服务异常，请检查服务是否启动正常！")}));
  const auto labels = RequestsTo("/label/pdf");
  ASSERT_EQ(labels.size(), 1u);
  // The first 16 characters are the field name with its equals sign (9), FAULT@ (6) and the
  // closing ampersand (1), so the fallback sends the ids unchanged.
  EXPECT_EQ(labels[0].body.substr(0, 16), "order_id=FAULT@&");
}

// Unlike a fault, an order the service does not know opens no box; the one HTTP request supplies
// the label.
TEST_F(LabelWorkerTest, UnknownOrderOnTheSoapServiceFallsBackSilently) {
  SetOptimize(TRUE);
  EXPECT_EQ(PrintOne(Job("SF2001")).text, Ansi("成功！"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(RequestsTo("/label/pdf").size(), 1u);
}

// Three ways to get no label end alike: an HTML page in place of a PDF, a refused connection and a
// 403 reply.
TEST_F(LabelWorkerTest, NoLabelFailsAsDownloadFailedAndLeavesNoFile) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* ids;
  } cases[] = {
      {"html error page", [] {}, "HTMLPAGE-1"},
      {"refused connection",
       [] { SetLabelUrl("http://127.0.0.1:1/label/pdf"); }, "SF3001"},
      {"wrong key", [] { sim->Script("/label/pdf", "reply", "<html>jmm</html>", {{"status", "403"}, {"content_type", "text/html"}}); }, "SF3002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts afresh: the reset drops the script of the case before, and the URL is set
    // again because the refused connection case points it at a closed port.
    sim->Reset();
    SetLabelUrl(sim->BaseUrl() + "/label/pdf");
    c.arrange();
    // Boxes add up over the cases, so each case is measured against the count just before it.
    const size_t boxes = Boxes().size();
    EXPECT_EQ(PrintOne(Job(c.ids)).text, Ansi("文件下载失败！"));
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), Ansi("文件下载失败！"));
  }
  const std::string folder = COptionCtrl::GetOptionData().GetTempPathA();
  // Checked once after all the cases: a label file left behind by any of them would still be here.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(NewlyPrinted(), 0u);
}

// The download counts as successful, so the only box is the one for printing; the failure shows
// when Ghostscript reads the file.
TEST_F(LabelWorkerTest, PdfGhostscriptCannotReadFailsAsPrintFailed) {
  EXPECT_EQ(PrintOne(Job("BADPDF-1")).text, Ansi("打印失败！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("打印失败！")}));
}

// Unescaped, the ampersand would split the ids into a second order_id field and the count of three
// fields would not hold. SplitForm leaves the escapes in place, so the check sees the bytes as
// sent.
TEST_F(LabelWorkerTest, OrderIdsThatWouldBreakTheFormKeepTheirBytes) {
  const std::string ids = "A&order_id=B+C%D";
  EXPECT_EQ(PrintOne(Job(ids)).text, Ansi("成功！"));
  const auto labels = RequestsTo("/label/pdf");
  ASSERT_EQ(labels.size(), 1u);
  const auto fields = SimulatorProcess::SplitForm(labels[0].body);
  ASSERT_EQ(fields.size(), 3u);
  // On the wire the four field-breaking characters are escaped, the rest as is.
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"order_id", "A%26order_id%3DB%2BC%25D"}));
}

TEST_F(LabelWorkerTest, MegabyteOrderIdIsHandled) {
  const std::string ids(1 << 20, '7');
  EXPECT_EQ(PrintOne(Job(ids)).orderIds, ids);
  const auto labels = RequestsTo("/label/pdf");
  ASSERT_EQ(labels.size(), 1u);
  // Around the ids stand order_id= (9), &tname=4*6 (10), &jmm= (5) and a digest of 32 characters:
  // 1048576 + 56 = 1048632 bytes, so nothing was cut.
  EXPECT_EQ(labels[0].body.size(), ids.size() + 9 + 10 + 5 + 32);
}

// The missing printer gets a box of its own, followed by the general one for a failed print.
TEST_F(LabelWorkerTest, NoDefaultPrinterIsToldAndFailsThePrint) {
  ASSERT_TRUE(cups->RemovePrinter(testing_support::PrivateCups::kPrinter));
  const auto result = PrintOne(Job("SF4001"));
  // The printer is put back before the result is checked, since the other tests use the same
  // scheduler.
  ASSERT_TRUE(cups->AddPrinter(testing_support::PrivateCups::kPrinter));
  ASSERT_TRUE(cups->SetDefault(testing_support::PrivateCups::kPrinter));
  EXPECT_EQ(result.text, Ansi("打印失败！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("无法获取默认打印机信息！"), Ansi("打印失败！")}));
}

TEST_F(LabelWorkerTest, MissingGhostscriptFailsThePrint) {
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", m_work.path().c_str(), 1);
  const auto result = PrintOne(Job("SF5001"));
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(result.text, Ansi("打印失败！"));
  EXPECT_EQ(NewlyPrinted(), 0u);
}

// The worker must neither follow the link nor ask for the label: the link's target stays empty and
// no request is made, yet the user sees an ordinary download failure. The cause is found in the
// log only.
TEST_F(LabelWorkerTest, LabelFolderTakenOverByALinkGetsNoLabel) {
  const std::string folder = COptionCtrl::GetOptionData().GetTempPathA();
  std::filesystem::remove_all(folder);
  const auto elsewhere = m_work.path() / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  // The folder setting ends in a separator, which is dropped so that the link itself takes the
  // folder's name.
  std::filesystem::create_directory_symlink(elsewhere, folder.substr(0, folder.size() - 1));
  EXPECT_EQ(PrintOne(Job("SF6001")).text, Ansi("文件下载失败！"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_TRUE(RequestsTo("/label/pdf").empty());
  EXPECT_TRUE(Logged("label folder " + folder + " refused: it is a symbolic link"));
}

TEST_F(LabelWorkerTest, ARefusedLabelFolderIsLoggedWithItsReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user or make it immutable";
  const std::string folder = COptionCtrl::GetOptionData().GetTempPathA();
  const std::string path = folder.substr(0, folder.size() - 1);
  struct Case {
    const char* name;
    std::function<bool()> arrange;
    std::function<void()> undo;
    std::string reason;
  };
  // Each case carries its own undo, because a foreign or immutable folder would get in the way of
  // the next case and of removing the work folder.
  const Case cases[] = {
      {"another user's folder", [&] { return ::chown(path.c_str(), 65534, 65534) == 0; },
       [&] { (void)::chown(path.c_str(), 0, 0); }, "belongs to user 65534"},
      // An immutable folder with open rights cannot be narrowed to 0700.
      {"cannot be made private",
       [&] {
         // Mode 0777 gives the worker something to narrow; the immutable flag then makes that
         // change fail, even for root.
         std::filesystem::permissions(path, std::filesystem::perms::all);
         return platform::RunProgram("chattr", {"+i", path}, 10000) == 0;
       },
       [&] { platform::RunProgram("chattr", {"-i", path}, 10000); },
       "cannot be made private (mode 0777)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(path);
    // A half-finished arrangement is undone too before the case is passed over.
    if (!c.arrange()) {
      // chattr needs a file system with file flags (not every tmpfs has them).
      c.undo();
      std::printf("[ SKIPPED  ] %s: the folder could not be arranged here\n", c.name);
      continue;
    }
    const size_t boxes = Boxes().size();
    EXPECT_EQ(PrintOne(Job("SF6002")).text, Ansi("文件下载失败！"));
    // Undone before the checks, so a failed check cannot leave the folder immutable.
    c.undo();
    EXPECT_EQ(Boxes().size(), boxes + 1);
    EXPECT_TRUE(Logged("label folder " + folder + " refused: it " + c.reason));
  }
  EXPECT_TRUE(RequestsTo("/label/pdf").empty());
}

// The first job gets an HTML page after 800 ms and fails; the second gets a proper label. Their
// different results show which reply each one received.
TEST_F(LabelWorkerTest, TwoJobsRunStrictlyOneAfterTheOther) {
  // The first job's label is slow, so the second worker is surely waiting.
  sim->Script("/label/pdf", "slow", "<html>slow</html>", {{"delay_ms", "800"}});
  std::atomic<int> done{0};
  ASSERT_TRUE(platform::gui::StartWorker([&] {
    PrintOrderThreadProc(Job("FIRST"), m_host);
    ++done;
  }));
  // Once the first request is in the log, the first job is under way and has most of its 800 ms
  // left, so the second worker starts while it is busy.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !RequestsTo("/label/pdf").empty(); }));
  sim->Reset();  // the second job's label comes at once
  ASSERT_TRUE(platform::gui::StartWorker([&] {
    PrintOrderThreadProc(Job("SECOND"), m_host);
    ++done;
  }));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return done == 2; }, 60000));
  const std::string wait = "wait:" + Ansi("开始下载");
  // Had the jobs overlapped, the second wait message would stand before the first close.
  EXPECT_EQ(m_host.Events(),
            (std::vector<std::string>{wait, "result:FIRST", "close", wait, "result:SECOND", "close"}));
  const auto results = m_host.Results();
  EXPECT_EQ(results[0].text, Ansi("文件下载失败！"));
  EXPECT_EQ(results[1].text, Ansi("成功！"));
}

// A job that fails for want of a printer must not spoil the next one. The middle job writes no
// page, so three jobs make two files.
TEST_F(LabelWorkerTest, PrinterRemovedBetweenTwoJobs) {
  EXPECT_EQ(PrintOne(Job("SF7001")).text, Ansi("成功！"));
  // Removing a printer cancels what it has not finished.
  ASSERT_TRUE(cups->WaitForPrinted(m_printedBefore + 1));
  ASSERT_TRUE(cups->RemovePrinter(testing_support::PrivateCups::kPrinter));
  EXPECT_EQ(PrintOne(Job("SF7002")).text, Ansi("打印失败！"));
  ASSERT_TRUE(cups->AddPrinter(testing_support::PrivateCups::kPrinter));
  ASSERT_TRUE(cups->SetDefault(testing_support::PrivateCups::kPrinter));
  EXPECT_EQ(PrintOne(Job("SF7003")).text, Ansi("成功！"));
  EXPECT_TRUE(cups->WaitForPrinted(m_printedBefore + 2));
}

// Prints one label and compares the inked rows of the page the printer wrote
// with those of the label the service sent (left in the label folder).
struct PrintedRows {
  // Both are measured at 72 dpi, so rows of the label and of the printed page compare directly as
  // points.
  InkedRows source;
  InkedRows printed;
};

// Adds measuring to the label tests: where the ink lies on the page, beyond whether a page came
// out.
class LabelPageTest : public LabelWorkerTest {
 protected:
  // Expects the label folder to hold just this job's .TMP file, which a successful print leaves
  // behind. The label is deleted at the end so that a second call in the same test again finds
  // one.
  PrintedRows PrintAndMeasure(const ORDER_PRINT_INFO& job) {
    const auto before = cups->Printed();
    EXPECT_EQ(PrintOne(job).text, Ansi("成功！"));
    EXPECT_TRUE(cups->WaitForPrinted(before.size() + 1));
    const auto printed = PrintedSince(before);
    std::vector<std::filesystem::path> labels;
    for (const auto& entry : std::filesystem::directory_iterator(COptionCtrl::GetOptionData().GetTempPathA())) {
      if (entry.path().extension() == ".TMP") labels.push_back(entry.path());
    }
    EXPECT_EQ(printed.size(), 1u);
    EXPECT_EQ(labels.size(), 1u);
    // The checks above do not stop the function, so this guards the indexing below. The empty
    // value has height 0 and first row -1, which the callers' own assertions catch.
    if (printed.size() != 1 || labels.size() != 1) return {};
    // The source renders elsewhere: the label folder stays as the worker left it.
    const auto source = m_work.path() / "source.pdf";
    std::filesystem::copy_file(labels[0], source, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(labels[0]);
    return {InkedRowsOf(source), InkedRowsOf(printed[0])};
  }
};

// A label with ink on rows 20 to 400 should print on rows 26 to 406 at 4*6, and stay on rows 20 to
// 400 at 4*8.
TEST_F(LabelPageTest, LabelsOtherThanEightInchesComeOutSixPointsLower) {
  const struct {
    float height;
    int shift;  // points down on the printed page
  } cases[] = {{6, 6}, {8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("4*" + std::to_string(static_cast<int>(c.height)));
    const PrintedRows rows = PrintAndMeasure(Job("SF-OFFSET", 4, c.height));
    std::printf("4*%d: label inked rows %d-%d, printed %d-%d (72 dpi)\n", static_cast<int>(c.height),
                rows.source.first, rows.source.last, rows.printed.first, rows.printed.last);
    // 432 rows for 6 inches and 576 for 8. Equal page heights are needed for the row comparison to
    // mean anything.
    ASSERT_EQ(rows.source.height, static_cast<int>(c.height * 72));
    ASSERT_EQ(rows.printed.height, rows.source.height);
    // A blank label has first row -1; at 4*8, with no shift, a blank print would otherwise match
    // it.
    ASSERT_GE(rows.source.first, 0);
    // Rows count from the top, so lower is more; a row of rounding is allowed.
    EXPECT_NEAR(rows.printed.first, rows.source.first + c.shift, 1);
    EXPECT_NEAR(rows.printed.last, rows.source.last + c.shift, 1);
  }
}

TEST_F(LabelPageTest, APdfWithARecoverableErrorPrintsWhole) {
  // The service's fixed label, and the same label damaged.
  const PrintedRows clean = PrintAndMeasure(Job("LABEL-CLEAN"));
  // The same label, its drawing beginning with an operator that lacks its
  // operands: Ghostscript skips it and prints the rest. (Poppler stops
  // drawing there, so the printed page is compared with the clean label's.)
  const PrintedRows damaged = PrintAndMeasure(Job("DAMAGED-1"));
  // An error that Ghostscript gets over is not shown to the user.
  EXPECT_TRUE(Boxes().empty());
  // Without ink on the clean page, two blank pages would pass as equal. Both pages took the same
  // route at the same size, so no row of tolerance is needed below.
  ASSERT_GE(clean.printed.first, 0);
  EXPECT_EQ(damaged.printed.first, clean.printed.first);
  EXPECT_EQ(damaged.printed.last, clean.printed.last);
  EXPECT_EQ(damaged.printed.height, clean.printed.height);
}

// Forty jobs are queued before the loop is pumped. The order is then checked three ways: by the
// results, by the requests the service received and by the host's events.
TEST_F(LabelWorkerTest, QueuedJobsRunOneAfterTheOtherInTheOrderQueued) {
  // Labels that fail at once (an HTML page), so the test is about the order.
  constexpr int kJobs = 40;
  std::vector<std::string> ids;
  for (int i = 0; i < kJobs; ++i) ids.push_back("HTMLPAGE-Q" + std::to_string(100 + i));
  for (const auto& id : ids) ASSERT_TRUE(QueuePrintOrderJob(Job(id), m_host));
  // Every failure's message box is open while the next label goes on.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return Boxes().size() == kJobs; }, 60000));
  std::vector<std::string> reported;
  for (const auto& result : m_host.Results()) reported.push_back(result.orderIds);
  EXPECT_EQ(reported, ids);
  std::vector<std::string> requested;
  for (const auto& request : RequestsTo("/label/pdf")) {
    // The first field is order_id; these ids hold no character that the form escapes, so they
    // compare directly.
    requested.push_back(SimulatorProcess::SplitForm(request.body).at(0).second);
  }
  EXPECT_EQ(requested, ids);
  // One job at a time: each result comes between its own wait and close.
  const auto events = m_host.Events();
  // Three events a job make 120, with job i at 3i to 3i + 2: job 2 has events 6, 7 and 8.
  ASSERT_EQ(events.size(), 3u * kJobs);
  for (int i = 0; i < kJobs; ++i) {
    EXPECT_EQ(events[3 * i], "wait:" + Ansi("开始下载"));
    EXPECT_EQ(events[3 * i + 1], "result:" + ids[i]);
    EXPECT_EQ(events[3 * i + 2], "close");
  }
}

// Covers the worker that posts a document to the local print service, and the probe for that
// service. A request handed to the worker is the worker's to free, so the tests never release one
// themselves.
class DirectPrintTest : public PrintFixture {};

TEST_F(DirectPrintTest, PostsTheThreeFieldsToTheLocalServiceAndFreesTheRequest) {
  // Just over a mebibyte, with the characters that have a meaning in a form at both ends, so both
  // the size and the escaping are put to the test.
  const std::string value = "<doc a=\"1&2\">" + std::string(1 << 20, 'v') + "+%=</doc>";
  // The struct comes zeroed from calloc and the value from new char[]; the two need different ways
  // of freeing, so keep these allocations in step with the worker.
  auto* info = static_cast<PRINT_DIRECT_INFO*>(std::calloc(1, sizeof(PRINT_DIRECT_INFO)));
  std::snprintf(info->tname, sizeof info->tname, "%s", Ansi("面单").c_str());
  std::snprintf(info->docname, sizeof info->docname, "DOC-1");
  info->value = new char[value.size() + 1];
  std::memcpy(info->value, value.c_str(), value.size() + 1);
  ASSERT_TRUE(RunOnWorker([info] { PrintDirectThreadProc(info); }));

  const auto posted = RequestsTo("/fvportal/service/mailpx/printDirect.pdf");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  const auto fields = SimulatorProcess::SplitForm(posted[0].body);
  // Exactly three fields: the ampersand inside the value did not start a fourth.
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"tname", Ansi("面单")}));
  EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"docname", "DOC-1"}));
  EXPECT_EQ(fields[2].first, "value");
  // Compared with == inside EXPECT_TRUE so that a failure prints a byte count and not two texts of
  // over a megabyte.
  EXPECT_TRUE(fields[2].second == EncodeFormValue(value)) << "value of " << fields[2].second.size() << " bytes";
}

// Label jobs and direct prints share g_printLock. The test thread takes the place of a label job
// by holding it.
TEST_F(DirectPrintTest, WaitsForTheLabelJobThatHoldsThePrintLock) {
  std::unique_lock held(g_printLock);
  auto* info = static_cast<PRINT_DIRECT_INFO*>(std::calloc(1, sizeof(PRINT_DIRECT_INFO)));
  std::atomic<bool> done{false};
  ASSERT_TRUE(platform::gui::StartWorker([&] {
    PrintDirectThreadProc(info);
    done = true;
  }));
  // Without the lock the post would be done well within 300 ms. The prefix checked below covers
  // the probe's address as well as the print address.
  testing_support::PumpFor(300);
  EXPECT_FALSE(done);
  EXPECT_TRUE(RequestsTo("/fvportal/").empty());
  held.unlock();
  // The worker refers to the local flag, so the test waits for its end before returning.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return done.load(); }));
  EXPECT_EQ(RequestsTo("/fvportal/service/mailpx/printDirect.pdf").size(), 1u);
}

// A null request ends the worker without any traffic, not even a probe.
TEST_F(DirectPrintTest, NoRequestIsFreedQuietly) {
  EXPECT_TRUE(RunOnWorker([] { PrintDirectThreadProc(nullptr); }));
  EXPECT_TRUE(sim->Requests().empty());
}

// The probe gives 1 or 0. SetUp set the service port to the simulator's, which is why both
// addresses begin with its base URL.
TEST_F(DirectPrintTest, ProbeAnswersWhetherTheServiceIsThereWithinAShortTime) {
  EXPECT_EQ(PrintServiceProbeUrl(), sim->BaseUrl() + "/fvportal/");
  EXPECT_EQ(PrintDirectUrl(), sim->BaseUrl() + "/fvportal/service/mailpx/printDirect.pdf");
  EXPECT_EQ(CheckPrintService(), 1);

  // A connection alone is not enough: an empty reply counts as no service.
  sim->Script("/fvportal/", "reply", "");
  EXPECT_EQ(CheckPrintService(), 0);

  // A service that accepts and never answers, and a closed port.
  sim->Script("/fvportal/", "silent");
  // The simulator's port accepts and stays silent, so the probe has to give up by itself; port 1
  // is closed.
  for (WORD port : {sim->Port(), WORD(1)}) {
    SetPrintServicePort(port);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CheckPrintService(), 0);
    // The 1500 ms on top of the probe's own limit leave room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kPrintServiceProbeTimeoutMs + 1500));
  }
}

TEST_F(DirectPrintTest, DefaultSettingsGoToLoopbackPort9090) {
  // Drops the port that SetUp stored, so the built-in defaults show. Only the addresses are built
  // here; nothing is sent to port 9090.
  OptionTestingResetProcessState();
  EXPECT_EQ(PrintDirectUrl(), "http://127.0.0.1:9090/fvportal/service/mailpx/printDirect.pdf");
  EXPECT_EQ(PrintServiceProbeUrl(), "http://127.0.0.1:9090/fvportal/");
}

}  // namespace
}  // namespace printtest
