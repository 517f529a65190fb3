// A label's result is its CUPS job's: the label worker against a private
// scheduler whose queue is stopped, whose jobs are held and then cancelled,
// killed or left at the exit, and one whose spool is full. None of them may
// answer "成功！"; the page that does come out carries the waybill.
#include <cstdio>

#include "CommandOutput.h"
#include "LabelJobFollow.h"
#include "PrintOrderJob.h"
#include "PrintTestSupport.h"

namespace printtest {
namespace {

using testing_support::CommandOutput;
using testing_support::PrivateCups;

class LabelJobTest : public PrintFixture {
 protected:
  void TearDown() override {
    SetLabelJobBoundForTesting(std::chrono::milliseconds(0));
    PrintFixture::TearDown();
    // Whatever a test left in the queue goes, and the queue is as it was.
    PrivateCups::CancelAll();
    cups->HoldNewJobs(PrivateCups::kPrinter, false);
    PrivateCups::Enable(PrivateCups::kPrinter, true);
  }

  // Starts `job` on a worker; `done` is set once its result is in.
  void Start(const ORDER_PRINT_INFO& job) {
    m_stateQuestions = cups->Answered("Get-Job-Attributes");
    ASSERT_TRUE(platform::gui::StartWorker([this, job] {
      PrintOrderThreadProc(job, m_host);
      m_done = true;
    }));
  }
  bool WaitForJobInQueue() {
    return testing_support::PumpUntil([] { return !PrivateCups::UnfinishedJobs().empty(); }, 60000);
  }
  // The job is in the queue and the worker has the scheduler's answer to its
  // submission: it has asked for the job's state since it started.
  bool WaitForJobFollowed() {
    return WaitForJobInQueue() && testing_support::PumpUntil([this] {
      return cups->Answered("Get-Job-Attributes") > m_stateQuestions;
    }, 60000);
  }
  bool WaitForResult(int limitMs = 60000) {
    return testing_support::PumpUntil([this] { return m_done.load(); }, limitMs);
  }
  std::string ResultText() const {
    const auto results = m_host.Results();
    return results.empty() ? "(none)" : results.back().text;
  }
  // The log's last line that begins with `start`, "" when there is none.
  std::string LastLine(const std::string& start) const {
    std::string line;
    for (const std::string& message : LogMessages()) {
      if (message.starts_with(start)) line = message;
    }
    return line;
  }
  // The last error line about a label's job.
  std::string JobLine() const { return LastLine("label job "); }

  std::atomic<bool> m_done{false};
  size_t m_stateQuestions = 0;
};

TEST_F(LabelJobTest, AStoppedQueueReachesTheBoundAndTheJobIsCancelledNotPrintedLater) {
  SetLabelJobBoundForTesting(std::chrono::milliseconds(2000));
  ASSERT_TRUE(PrivateCups::Enable(PrivateCups::kPrinter, false));
  Start(Job("SF-STOPPED"));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(ResultText(), Ansi("打印失败！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("打印失败！")}));
  const std::string line = JobLine();
  EXPECT_NE(line.find(" on ShipdeskLabels not completed within 2 s, last pending, the printer stopped ("),
            std::string::npos)
      << line;
  EXPECT_TRUE(line.ends_with(": cancelled")) << line;
  EXPECT_TRUE(PrivateCups::UnfinishedJobs().empty());

  // The queue goes on: the next label comes out, and only that one.
  SetLabelJobBoundForTesting(std::chrono::milliseconds(0));
  const auto before = cups->Printed();
  ASSERT_TRUE(PrivateCups::Enable(PrivateCups::kPrinter, true));
  m_done = false;
  Start(Job("SF-RESUMED"));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(ResultText(), Ansi("成功！"));
  ASSERT_TRUE(cups->WaitForPrinted(before.size() + 1));
  EXPECT_EQ(PrintedSince(before).size(), 1u);
}

TEST_F(LabelJobTest, AJobThatEndsWithoutItsPageIsAFailure) {
  // Each job is held in the queue until the scheduler is told what to do.
  const struct {
    const char* name;
    std::function<void()> act;  // on the held job
    const char* logged;
  } cases[] = {
      {"cancelled by someone else", [] { PrivateCups::CancelAll(); }, " ended canceled"},
      {"its printer removed", [] { cups->RemovePrinter(PrivateCups::kPrinter); }, " is gone from the scheduler"},
  };
  SetLabelJobBoundForTesting(std::chrono::milliseconds(30000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(cups->AddPrinter(PrivateCups::kPrinter));
    ASSERT_TRUE(cups->SetDefault(PrivateCups::kPrinter));
    ASSERT_TRUE(cups->HoldNewJobs(PrivateCups::kPrinter, true));
    m_done = false;
    Start(Job("SF-HELD"));
    ASSERT_TRUE(WaitForJobInQueue());
    c.act();
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(ResultText(), Ansi("打印失败！"));
    EXPECT_NE(JobLine().find(c.logged), std::string::npos) << JobLine();
  }
  ASSERT_TRUE(cups->AddPrinter(PrivateCups::kPrinter));
  ASSERT_TRUE(cups->SetDefault(PrivateCups::kPrinter));
}

TEST_F(LabelJobTest, TheSchedulerKilledAfterAcceptingTheJobIsNoSuccess) {
  // Held, so the job is surely still there when the scheduler dies.
  ASSERT_TRUE(cups->HoldNewJobs(PrivateCups::kPrinter, true));
  SetLabelJobBoundForTesting(std::chrono::milliseconds(10000));
  Start(Job("SF-KILLED"));
  ASSERT_TRUE(WaitForJobFollowed());
  cups->Kill();
  ASSERT_TRUE(WaitForResult());
  const bool restarted = cups->Restart();
  EXPECT_EQ(ResultText(), Ansi("打印失败！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("打印失败！")}));
  const std::string line = JobLine();
  // (Whether the worker heard the held state before the kill is the machine's pace.)
  EXPECT_NE(line.find(" not completed within 10 s, "), std::string::npos) << line;
  EXPECT_NE(line.find(": cannot be cancelled ("), std::string::npos) << line;
  ASSERT_TRUE(restarted);
}

TEST_F(LabelJobTest, TheExitLeavesAFollowedJobToThePrinterAtOnce) {
  ASSERT_TRUE(cups->HoldNewJobs(PrivateCups::kPrinter, true));
  Start(Job("SF-EXIT"));
  ASSERT_TRUE(WaitForJobFollowed());
  // Well within the exit's wait for its workers, and the bound's 60 s away.
  EXPECT_EQ(platform::gui::ShutDownWorkers(std::chrono::milliseconds(1500)), 0);
  EXPECT_TRUE(m_done);
  EXPECT_NE(JobLine().find(" left to the printer as the program exits"), std::string::npos)
      << JobLine();
  EXPECT_EQ(PrivateCups::UnfinishedJobs().size(), 1u) << "the job is not cancelled";
}

// The demo order's waybill as the printer wrote it: its barcode reads as the
// waybill number, and the page is the waybill the service drew, its Chinese
// text included (cups-pdf keeps the glyphs but not their text, so the page is
// compared by its pixels with the waybill, whose text pdftotext reads).
TEST_F(LabelJobTest, TheDemoWaybillComesOutScannableWithItsChineseText) {
  const struct {
    const char* id;
    float height;
    const char* size;
    int down;  // points the printed page is lower than the label
    const char* recipient;
  } cases[] = {
      {"SF1000000001", 6, "288 x 432", 6, "张三"},
      {"SF1000000002", 8, "288 x 576", 0, "李四"},
  };
  const std::string labels = COptionCtrl::GetOptionData().GetTempPathA();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto before = cups->Printed();
    std::filesystem::remove_all(labels);
    m_done = false;
    Start(Job(c.id, 4, c.height));
    ASSERT_TRUE(WaitForResult());
    ASSERT_EQ(ResultText(), Ansi("成功！")) << JobLine() << LastLine("printer ") << LastLine("Ghostscript");
    ASSERT_TRUE(cups->WaitForPrinted(before.size() + 1));
    const auto printed = PrintedSince(before);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(PdfInfo(printed[0]).find(c.size), std::string::npos) << PdfInfo(printed[0]);

    const auto png = m_work.path() / (std::string(c.id) + ".png");
    const std::string render = "pdftoppm -r 150 -png -singlefile '" + printed[0].string() + "' '" +
                               (m_work.path() / c.id).string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(render.c_str()), 0);
    EXPECT_EQ(CommandOutput("zbarimg -q '" + png.string() + "' 2>/dev/null"), "CODE-128:" + std::string(c.id) + "\n");

    // The waybill the service sent stays in the label folder.
    std::vector<std::filesystem::path> sent;
    for (const auto& entry : std::filesystem::directory_iterator(labels)) sent.push_back(entry.path());
    ASSERT_EQ(sent.size(), 1u);
    const auto waybill = m_work.path() / (std::string(c.id) + "-sent.pdf");
    std::filesystem::copy_file(sent[0], waybill);
    const std::string text = CommandOutput("pdftotext '" + waybill.string() + "' -");
    EXPECT_NE(text.find(c.recipient), std::string::npos) << text;
    EXPECT_NE(text.find("演示客户"), std::string::npos) << text;
    // At 144 dpi, where the 6 points are 12 rows.
    const double difference = InkDifference(RenderGray(waybill, 144), RenderGray(printed[0], 144), 2 * c.down);
    std::printf("%s: the printed page differs from the waybill in %.1f%% of its ink\n", c.id, difference * 100);
    EXPECT_LT(difference, 0.05);
  }
}

// A spool whose disk is full: the scheduler has taken the label, and then its
// filters find too little room (as when other jobs fill the disk). The page
// cups-pdf writes is blank; the result says the label did not print. A
// label that arrives when there is no room left at all is refused.
class FullSpoolTest : public LabelJobTest {
 protected:
  static void SetUpTestSuite() {
    sim = new simtest::SimulatorProcess();
    cups = new PrivateCups(PrivateCups::Options{.spoolBytes = 8 << 20});
  }
};

TEST_F(FullSpoolTest, LabelsTheFiltersFindNoRoomForFail) {
  SetLabelJobBoundForTesting(std::chrono::milliseconds(30000));
  ASSERT_TRUE(cups->HoldNewJobs(PrivateCups::kPrinter, true));
  Start(Job("SF-FULL"));
  ASSERT_TRUE(WaitForJobInQueue());
  // Less room than the filters' copy of the label needs.
  ASSERT_TRUE(cups->FillSpool(8192));
  const auto held = PrivateCups::UnfinishedJobs();
  ASSERT_EQ(held.size(), 1u);
  ASSERT_TRUE(PrivateCups::Release(held[0]));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(ResultText(), Ansi("打印失败！"));
  EXPECT_NE(JobLine().find(" processing-stopped (job-completed-with-errors; Filter failed): cancelled"),
            std::string::npos)
      << JobLine();
  EXPECT_TRUE(PrivateCups::UnfinishedJobs().empty()) << "the stopped job is cancelled";

  ASSERT_TRUE(cups->FillSpool());
  m_done = false;
  Start(Job("SF-FULL2"));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(ResultText(), Ansi("打印失败！"));
  EXPECT_NE(LastLine("printer ").find(" refused the label: "), std::string::npos) << LastLine("printer ");
  EXPECT_EQ(Boxes(), (std::vector<std::string>(2, Ansi("打印失败！"))));
}

}  // namespace
}  // namespace printtest
