// A label's result is its CUPS job's: the label worker against a private
// scheduler whose queue is stopped, whose jobs are held and then cancelled,
// killed or left at the exit, and one whose spool is full. None of them may
// answer "成功！"; the page that does come out carries the waybill.
#include <cstdio>

#include "LabelJobFollow.h"
#include "PrintOrderJob.h"
#include "PrintTestSupport.h"

namespace printtest {
namespace {

using testing_support::PrivateCups;

// Output of a shell command (the test's own fixed commands on its files).
std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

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
    ASSERT_TRUE(platform::gui::StartWorker([this, job] {
      PrintOrderThreadProc(job, m_host);
      m_done = true;
    }));
  }
  bool WaitForJobInQueue() {
    return testing_support::PumpUntil([] { return !PrivateCups::UnfinishedJobs().empty(); }, 60000);
  }
  bool WaitForResult(int limitMs = 60000) {
    return testing_support::PumpUntil([this] { return m_done.load(); }, limitMs);
  }
  std::string ResultText() const {
    const auto results = m_host.Results();
    return results.empty() ? "(none)" : results.back().text;
  }
  // The log's last error line about a label job, "" when there is none.
  std::string JobLine() const {
    std::string line;
    for (const std::string& message : LogMessages()) {
      if (message.starts_with("label job ")) line = message;
    }
    return line;
  }

  std::atomic<bool> m_done{false};
};

TEST_F(LabelJobTest, AStoppedQueueReachesTheBoundAndTheJobIsCancelledNotPrintedLater) {
  SetLabelJobBoundForTesting(std::chrono::milliseconds(2000));
  ASSERT_TRUE(PrivateCups::Enable(PrivateCups::kPrinter, false));
  Start(Job("SF-STOPPED"));
  ASSERT_TRUE(WaitForResult());
  EXPECT_EQ(ResultText(), Ansi("打印失败！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("打印失败！")}));
  const std::string line = JobLine();
  EXPECT_NE(line.find(" on ShipdeskLabels not completed within 2 s, last pending (printer-stopped"), std::string::npos)
      << line;
  EXPECT_TRUE(line.ends_with(": cancelled")) << line;
  EXPECT_TRUE(PrivateCups::UnfinishedJobs().empty());

  // The queue goes on: the next label comes out, and only that one.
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
  ASSERT_TRUE(WaitForJobInQueue());
  cups->Kill();
  ASSERT_TRUE(WaitForResult());
  const bool restarted = cups->Restart();
  EXPECT_EQ(ResultText(), Ansi("打印失败！"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Ansi("打印失败！")}));
  const std::string line = JobLine();
  EXPECT_NE(line.find(" not completed within 10 s, last pending-held (job-hold-until-specified), then "),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(": cannot be cancelled ("), std::string::npos) << line;
  ASSERT_TRUE(restarted);
}

TEST_F(LabelJobTest, TheExitLeavesAFollowedJobToThePrinterAtOnce) {
  ASSERT_TRUE(cups->HoldNewJobs(PrivateCups::kPrinter, true));
  Start(Job("SF-EXIT"));
  ASSERT_TRUE(WaitForJobInQueue());
  // Well within the exit's wait for its workers, and the bound's 60 s away.
  EXPECT_EQ(platform::gui::ShutDownWorkers(std::chrono::milliseconds(1500)), 0);
  EXPECT_TRUE(m_done);
  EXPECT_NE(JobLine().find(" left to the printer as the program exits, last pending-held"), std::string::npos)
      << JobLine();
  EXPECT_EQ(PrivateCups::UnfinishedJobs().size(), 1u) << "the job is not cancelled";
}

// The demo order's waybill as the printer wrote it: its barcode reads as the
// waybill number, and its text is the order's.
TEST_F(LabelJobTest, TheDemoWaybillComesOutScannableWithItsChineseText) {
  const struct {
    const char* id;
    float height;
    const char* size;
    const char* codes;  // what zbarimg reads on the page
    const char* recipient;
  } cases[] = {
      {"SF1000000001", 6, "288 x 432", "CODE-128:SF1000000001\n", "张三"},
      // A 4*8 waybill has the recipient's stub with a second code.
      {"SF1000000002", 8, "288 x 576", "CODE-128:SF1000000002\nCODE-128:SF1000000002\n", "李四"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto before = cups->Printed();
    m_done = false;
    Start(Job(c.id, 4, c.height));
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(ResultText(), Ansi("成功！"));
    ASSERT_TRUE(cups->WaitForPrinted(before.size() + 1));
    const auto printed = PrintedSince(before);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(PdfInfo(printed[0]).find(c.size), std::string::npos) << PdfInfo(printed[0]);
    const auto png = m_work.path() / (std::string(c.id) + ".png");
    const std::string render = "pdftoppm -r 150 -png -singlefile '" + printed[0].string() + "' '" +
                               png.string().substr(0, png.string().size() - 4) + "'";
    ASSERT_EQ(std::system(render.c_str()), 0);
    EXPECT_EQ(CommandOutput("zbarimg -q '" + png.string() + "'"), c.codes);
    const std::string text = CommandOutput("pdftotext '" + printed[0].string() + "' -");
    EXPECT_NE(text.find(c.recipient), std::string::npos) << text;
    EXPECT_NE(text.find("演示客户"), std::string::npos) << text;
  }
}

// A spool whose disk is full: the scheduler has taken the label, and then its
// filters find no room. The page that comes out is blank, and the result says so.
class FullSpoolTest : public LabelJobTest {
 protected:
  static void SetUpTestSuite() {
    sim = new simtest::SimulatorProcess();
    cups = new PrivateCups(PrivateCups::Options{.spoolBytes = 8 << 20});
  }
};

TEST_F(FullSpoolTest, LabelsTakenBeforeTheSpoolFilledUpFail) {
  const struct {
    const char* policy;  // what the printer does when its filters fail
    const char* logged;
  } cases[] = {
      {"stop-printer", " stopped processing-stopped ("},
      {"abort-job", " ended aborted ("},
  };
  SetLabelJobBoundForTesting(std::chrono::milliseconds(30000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.policy);
    ASSERT_EQ(platform::RunProgram("lpadmin", {"-p", PrivateCups::kPrinter, "-o",
                                               std::string("printer-error-policy=") + c.policy}, 20000),
              0);
    ASSERT_TRUE(PrivateCups::Enable(PrivateCups::kPrinter, true));
    ASSERT_TRUE(cups->HoldNewJobs(PrivateCups::kPrinter, true));
    m_done = false;
    Start(Job("SF-FULL"));
    ASSERT_TRUE(WaitForJobInQueue());
    ASSERT_TRUE(cups->FillSpool());
    const auto held = PrivateCups::UnfinishedJobs();
    ASSERT_EQ(held.size(), 1u);
    ASSERT_TRUE(PrivateCups::Release(held[0]));
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(ResultText(), Ansi("打印失败！"));
    EXPECT_NE(JobLine().find(c.logged), std::string::npos) << JobLine();
    EXPECT_TRUE(PrivateCups::UnfinishedJobs().empty()) << "a stopped job is cancelled";
    // A new label finds the spool full: refused at once.
    m_done = false;
    Start(Job("SF-FULL2"));
    ASSERT_TRUE(WaitForResult());
    EXPECT_EQ(ResultText(), Ansi("打印失败！"));
    EXPECT_NE(JobLine().find(" refused the label: "), std::string::npos) << JobLine();
    ASSERT_TRUE(cups->EmptySpool());
  }
  EXPECT_EQ(Boxes(), (std::vector<std::string>(4, Ansi("打印失败！"))));
}

}  // namespace
}  // namespace printtest
