// Label printing through the whole client: the portal page calls
// window.external.printMailLable, the label comes from the simulator, goes
// through Ghostscript to a private CUPS scheduler's PDF printer, and the page
// sees print_complete's arguments. Also the local print service from the page,
// the wait dialog during a print, and an account switch while a job runs.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdlib>

#include "AppTestSupport.h"
#include "ClientWithPrinter.h"
#include "MainFrame.h"
#include "PrintDirectJob.h"
#include "PrintTestSupport.h"
#include "PrivateCups.h"
#include "platform/CodePage.h"
#include "platform/ProgramRun.h"
#include "AppIds.h"
#include "FVGroupView.h"
#include "Screenshots.h"

namespace apptest {
namespace {

class PrintClientTest : public ClientWithPrinterTest {
 protected:

  void SetUp() override {
    if (!cups->Usable()) GTEST_SKIP() << "needs root, cupsd and cups-pdf for a private scheduler";
    ClientTest::SetUp();
    m_printedBefore = cups->Printed().size();
  }

  // Runs page script in the active tab and waits for its value (a script of
  // a thousand synchronous client calls takes long under the sanitizers).
  QVariant Eval(const QString& script, int waitMs = 20000) {
    QVariant value;
    bool done = false;
    Frame()->GetActiveView()->GetApplication()->runJavaScript(script, [&](const QVariant& v) {
      value = v;
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }, waitMs)) << script.toStdString();
    return value;
  }

  // The page records every print_complete call as "ids|result|flag".
  void RecordPrintComplete() {
    Eval(QStringLiteral("window.done = []; window.print_complete = function (a, b, c) {"
                        " window.done.push([a, b, c].join('|')); };"));
  }
  int Completed() { return Eval(QStringLiteral("window.done.length")).toInt(); }
  QString CompletedText() { return Eval(QStringLiteral("window.done.join('\\n')")).toString(); }

  size_t m_printedBefore = 0;
};

TEST_F(PrintClientTest, PageSeesPrintCompleteForTwoLabelsPrintedOneAfterTheOther) {
  ASSERT_TRUE(StartAtHome());
  RecordPrintComplete();
  EXPECT_EQ(Eval(QStringLiteral("[window.external.printMailLable('SFE2E1', '4*6'),"
                                " window.external.printMailLable('SFE2E2@', '100*150')].join()"))
                .toString(),
            QStringLiteral("true,true"));
  ASSERT_TRUE(PumpUntil([&] { return Completed() == 2; }, 90000));
  EXPECT_EQ(CompletedText(), QStringLiteral("SFE2E1|成功！|TRUE\nSFE2E2@|成功！|TRUE"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(cups->WaitForPrinted(m_printedBefore + 2));
  const auto labels = RequestsTo("/label/pdf");
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].body.substr(0, 23), "order_id=SFE2E1&tname=4");
  EXPECT_EQ(labels[1].body.substr(0, 35), "order_id=SFE2E2@&tname=100*150&jmm=");
}

TEST_F(PrintClientTest, FailedLabelReachesThePageAsFalseAndIsShown) {
  ASSERT_TRUE(StartAtHome());
  RecordPrintComplete();
  Eval(QStringLiteral("window.external.printMailLable('HTMLPAGE-E2E', '4*6')"));
  ASSERT_TRUE(PumpUntil([&] { return Completed() == 1 && !boxes.empty(); }, 60000));
  EXPECT_EQ(CompletedText(), QStringLiteral("HTMLPAGE-E2E|文件下载失败！|FALSE"));
  EXPECT_EQ(boxes.back().text, Ansi("文件下载失败！"));
}

TEST_F(PrintClientTest, WaitDialogShowsWhileALabelDownloads) {
  ASSERT_TRUE(StartAtHome());
  RecordPrintComplete();
  sim->Script("/label/pdf", "slow", "<html>slow</html>", {{"delay_ms", "1500"}});
  Eval(QStringLiteral("window.external.printMailLable('SFWAIT', '4*6')"));
  ASSERT_TRUE(PumpUntil([] { return theApp.m_dlgWait.GetSafeHwnd() != nullptr; }, 20000));
  EXPECT_EQ(theApp.m_dlgWait.GetWindowText(), Ansi("开始下载"));
  // What the user sees: the see-through wait window over the main frame.
  QWidget* frame = Frame();
  QWidget* wait = theApp.m_dlgWait.GetWindow();
  QImage shot = frame->grab().toImage();
  QPainter painter(&shot);
  painter.drawImage(frame->mapFromGlobal(wait->mapToGlobal(QPoint(0, 0))), wait->grab().toImage());
  painter.end();
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("print-wait-dialog")));
  // The job's end closes it.
  ASSERT_TRUE(PumpUntil([&] { return Completed() == 1; }, 30000));
  EXPECT_TRUE(PumpUntil([] { return theApp.m_dlgWait.GetSafeHwnd() == nullptr; }));
}

TEST_F(PrintClientTest, LocalPrintServiceFromThePage) {
  ASSERT_TRUE(StartAtHome());
  printtest::SetPrintServicePort(sim->Port());
  EXPECT_EQ(Eval(QStringLiteral("window.external.isLocalServiceOn()")).toBool(), true);
  EXPECT_EQ(Eval(QStringLiteral("window.external.printToLocalService('模板', 'DOC-9', 'a&b=c')")).toBool(), true);
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/fvportal/service/mailpx/printDirect.pdf").size() == 1; }));
  const auto posted = RequestsTo("/fvportal/service/mailpx/printDirect.pdf");
  EXPECT_EQ(posted[0].body, "tname=" + Ansi("模板") + "&docname=DOC-9&value=a%26b%3Dc");

  // A megabyte of value goes whole.
  Eval(QStringLiteral("window.external.printToLocalService('t', 'd', 'v'.repeat(1000000))"));
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/fvportal/service/mailpx/printDirect.pdf").size() == 2; }));
  EXPECT_EQ(RequestsTo("/fvportal/service/mailpx/printDirect.pdf")[1].body.size(), 1000000u + 24);

  printtest::SetPrintServicePort(1);
  EXPECT_EQ(Eval(QStringLiteral("window.external.isLocalServiceOn()")).toBool(), false);
}

TEST_F(PrintClientTest, AThousandRequestsInARowEachReportedOnce) {
  ASSERT_TRUE(StartAtHome());
  RecordPrintComplete();
  // No label service: every job fails at once, so the test is about the queue.
  printtest::SetLabelUrl("http://127.0.0.1:1/label/pdf");
  EXPECT_EQ(Eval(QStringLiteral("var ok = 0; for (var i = 0; i < 1000; ++i)"
                                " ok += window.external.printMailLable('J' + i, '4*6'); ok"),
                 100000)
                .toInt(),
            1000);
  ASSERT_TRUE(PumpUntil([&] { return Completed() == 1000; }, 110000));
  EXPECT_EQ(Eval(QStringLiteral("var ids = window.done.map(function (d) { return d.split('|')[0]; });"
                                " var seen = {}; ids.forEach(function (i) { seen[i] = 1; });"
                                " Object.keys(seen).length"))
                .toInt(),
            1000);
  EXPECT_EQ(Eval(QStringLiteral("window.done.every(function (d) { return /\\|文件下载失败！\\|FALSE$/.test(d); })"))
                .toBool(),
            true);
}

TEST_F(PrintClientTest, TwoHundredCallsInARowPrintTwoHundredLabelsInCallOrder) {
  constexpr int kCalls = 200;
  // A label counts once its job has completed. A printer that discards its
  // jobs completes each at once, so the test is about the calls' order and
  // count, not about 200 PDFs written at cups-pdf's own pace (minutes).
  const std::string printer = "ShipdeskDiscard";
  ASSERT_TRUE(cups->AddDiscardingPrinter(printer));
  ASSERT_TRUE(cups->SetDefault(printer));
  struct DefaultPrinterBack {
    std::string printer;
    ~DefaultPrinterBack() {
      cups->SetDefault(testing_support::PrivateCups::kPrinter);
      cups->RemovePrinter(printer);
    }
  } back{printer};
  // Hundreds of transfers: one pause of a busy machine longer than the
  // rig's 2 s stall limit must not fail a label (the limit stays a bound).
  ::setenv("FETCHKIT_STALL_SECONDS", "30", 1);
  ASSERT_TRUE(StartAtHome());
  RecordPrintComplete();
  // The application's print queue is emptied on the way (above 100 jobs);
  // the label worker's own queue keeps every job.
  EXPECT_EQ(Eval(QStringLiteral("var ok = 0; for (var i = 0; i < %1; ++i)"
                                " ok += window.external.printMailLable('K' + (1000 + i), '4*6'); ok")
                     .arg(kCalls),
                 60000)
                .toInt(),
            kCalls);
  // Well under a second a label, most of it Ghostscript's.
  ASSERT_TRUE(PumpUntil([&] { return Completed() == kCalls; }, 540000)) << Completed();
  QStringList expected;
  std::vector<std::string> expectedIds;
  for (int i = 0; i < kCalls; ++i) {
    expected << QStringLiteral("K%1|成功！|TRUE").arg(1000 + i);
    expectedIds.push_back("K" + std::to_string(1000 + i));
  }
  const QStringList completed = CompletedText().split('\n');
  EXPECT_EQ(completed, expected);
  for (qsizetype i = 0; i < completed.size() && i < expected.size(); ++i) {
    if (completed[i] != expected[i]) {
      ADD_FAILURE() << "print_complete " << i << ": " << completed[i].toStdString();
      break;
    }
  }
  std::vector<std::string> requested;
  for (const auto& request : RequestsTo("/label/pdf")) {
    requested.push_back(simtest::SimulatorProcess::SplitForm(request.body).at(0).second);
  }
  EXPECT_EQ(requested, expectedIds) << "the simulator is " << (sim->Running() ? "running" : "gone");
  EXPECT_TRUE(boxes.empty()) << boxes.size() << " message boxes, the first: "
                             << (boxes.empty() ? "" : platform::AnsiToUtf8Text(boxes.front().text));
  // Every label reached the printer's queue once, and was done there.
  EXPECT_EQ(testing_support::PrivateCups::FinishedJobs(printer).size(), static_cast<size_t>(kCalls));
  EXPECT_TRUE(testing_support::PrivateCups::UnfinishedJobs().empty());
}

// The portal's label page (面单打印), as a customer uses it: its buttons print
// through the client and its rows show what print_complete reported.
TEST_F(PrintClientTest, LabelPageButtonsPrintAndTheRowsShowTheResults) {
  ::setenv("FETCHKIT_STALL_SECONDS", "30", 1);  // no label lost to a pause of a busy machine
  ASSERT_TRUE(StartAtHome());
  CFVGroupView* home = Frame()->GetActiveView();
  Frame()->OpenUrlInTab(sim->BaseUrl() + "/portal/print", Ansi("面单打印"), "", FALSE);
  ASSERT_TRUE(PumpUntil([&] {
    CFVGroupView* view = Frame()->GetActiveView();
    return view && view != home && view->GetHtmlDocument2() && view->GetReadyState() == READYSTATE_COMPLETE;
  }, 30000));
  const QString rows = QStringLiteral("Array.prototype.map.call(document.querySelectorAll('tr[data-order]'),"
                                      " function (r) { return [r.getAttribute('data-order'), r.getAttribute('data-size'),"
                                      " r.querySelector('.result').textContent].join(' '); }).join('\\n')");
  EXPECT_EQ(Eval(rows).toString(), QStringLiteral("SF1000000001 4*6 未打印\nSF1000000002 4*8 未打印\n"
                                                  "SF1000000003 4*6 未打印"));

  // One order's 打印 button, clicked in the page.
  Eval(QStringLiteral("document.querySelector('tr[data-order=\"SF1000000002\"] button').click()"));
  const QString second = QStringLiteral("document.querySelector('tr[data-order=\"SF1000000002\"] .result').textContent");
  ASSERT_TRUE(PumpUntil([&] { return Eval(second).toString() == QStringLiteral("成功！"); }, 60000));
  ASSERT_EQ(RequestsTo("/label/pdf").size(), 1u);
  EXPECT_EQ(RequestsTo("/label/pdf")[0].body.substr(0, 36), "order_id=SF1000000002&tname=4*8&jmm=");

  // 全部打印: every order, in the page's order; a label the service cannot
  // give shows its failure in its row.
  sim->Script("/label/pdf", "reply", "<html>busy</html>", {{"status", "503"}, {"content_type", "text/html"}});
  Eval(QStringLiteral("document.getElementById('print-all').click()"));
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/label/pdf").size() == 4 && boxes.size() == 3; }, 60000));
  EXPECT_EQ(Eval(rows).toString(), QStringLiteral("SF1000000001 4*6 文件下载失败！\nSF1000000002 4*8 文件下载失败！\n"
                                                  "SF1000000003 4*6 文件下载失败！"));
  EXPECT_EQ(Eval(QStringLiteral("document.querySelector('.result').className")).toString(),
            QStringLiteral("result failed"));
  const auto labels = RequestsTo("/label/pdf");
  EXPECT_EQ(labels[1].body.substr(0, 32), "order_id=SF1000000001&tname=4*6&");
  EXPECT_EQ(labels[2].body.substr(0, 32), "order_id=SF1000000002&tname=4*8&");
  EXPECT_EQ(labels[3].body.substr(0, 32), "order_id=SF1000000003&tname=4*6&");

  // And all three printed once the service answers again.
  sim->Reset();
  Eval(QStringLiteral("document.getElementById('print-all').click()"));
  ASSERT_TRUE(PumpUntil([&] {
    return Eval(QStringLiteral("Array.prototype.every.call(document.querySelectorAll('.result'),"
                               " function (c) { return c.className === 'result ok'; })"))
        .toBool();
  }, 90000));
  EXPECT_EQ(Eval(rows).toString(), QStringLiteral("SF1000000001 4*6 成功！\nSF1000000002 4*8 成功！\n"
                                                  "SF1000000003 4*6 成功！"));
  EXPECT_TRUE(cups->WaitForPrinted(m_printedBefore + 4));
  // What the customer sees, once the engine has painted the last result
  // (no row of the page left in the busy colour).
  EXPECT_TRUE(PumpUntil([&] {
    const QImage page = Frame()->GetActiveView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y) {
      for (int x = 0; x < page.width(); ++x) {
        const QRgb pixel = page.pixel(x, y);
        if (std::abs(qRed(pixel) - 0x8a) < 24 && std::abs(qGreen(pixel) - 0x6d) < 24 && qBlue(pixel) < 40) return false;
      }
    }
    return true;
  }));
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(*Frame(), QStringLiteral("label-page")));
}

TEST_F(PrintClientTest, AccountSwitchWhileALabelDownloadsTouchesNoDestroyedFrame) {
  const auto marker = m_work.path() / "restarted";
  const auto program = m_work.path() / "program.sh";
  testing_support::WriteFileBytes(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ASSERT_TRUE(StartAtHome());
  COptionCtrl().SetPathInfo(program.c_str());
  sim->Script("/label/pdf", "slow", "<html>slow</html>", {{"delay_ms", "1500"}});
  Eval(QStringLiteral("window.external.printMailLable('SFSWITCH', '4*6'); window.external.printMailLable('SFNEXT', '4*6')"));
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/label/pdf").size() == 1; }, 20000));

  boxAnswer = platform::gui::IDYES;
  CMainFrame* frame = Frame();
  frame->OnCommand(ID_SWITCH_ACCOUNT);
  EXPECT_TRUE(frame->IsDestroyed());
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker); }, 20000)) << "the program started again";
  // The first job ends while the frame is gone (its result goes nowhere) and
  // the second one starts: its request reaches the label server.
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/label/pdf").size() == 2; }, 30000));
  // The exit stops the second job's download; every job has its end in the log.
  Exit();
  EXPECT_EQ(platform::gui::WorkerCount(), 0);
  const std::string log = AppLog();
  for (const char* order : {"SFSWITCH", "SFNEXT"})
    EXPECT_NE(log.find(std::string("开始下载运单：") + order), std::string::npos) << order << "\n" << log;
  EXPECT_EQ(Count(log, "下载失败！"), 2) << log;
  EXPECT_EQ(Count(log, "总时间为："), 2) << log;
}

}  // namespace
}  // namespace apptest
