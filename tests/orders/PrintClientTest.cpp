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

#include "AppTestSupport.h"
#include "MainFrame.h"
#include "PrintDirectJob.h"
#include "PrintTestSupport.h"
#include "PrivateCups.h"
#include "AppIds.h"
#include "Screenshots.h"

namespace apptest {
namespace {

class PrintClientTest : public ClientTest {
 protected:
  static void SetUpTestSuite() {
    ClientTest::SetUpTestSuite();
    cups = new testing_support::PrivateCups();
  }
  static void TearDownTestSuite() {
    delete cups;
    cups = nullptr;
    ClientTest::TearDownTestSuite();
  }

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

  static inline testing_support::PrivateCups* cups = nullptr;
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
  // The job ends while the frame is gone; its result goes nowhere.
  PumpFor(2500);
  EXPECT_TRUE(std::filesystem::exists(marker));
  // Exit joins the second job, still waiting or running.
  Exit();
  EXPECT_EQ(platform::gui::WorkerCount(), 0);
}

}  // namespace
}  // namespace apptest
