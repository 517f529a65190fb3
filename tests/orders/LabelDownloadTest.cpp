// The HTTP label download against the simulator's label service when the
// service is slow, cut off or floods: the download is bounded in time and
// size, and whatever it did not finish leaves no file behind (its first
// bytes may well read as a PDF and be printed).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "Fetchkit.h"
#include "LabelDownload.h"
#include "SimulatorProcess.h"
#include "WorkFolder.h"

namespace {

using namespace std::chrono_literals;

class LabelDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_sim.Running()); }
  void TearDown() override { CFetchkit::SetShuttingDown(false); }

  std::string LabelUrl() const { return m_sim.BaseUrl() + "/label/pdf"; }
  std::string FilePath() const { return (m_folder.path() / "LABEL.TMP").string(); }

  // Runs the download on its own thread; the test fails when it is not
  // bounded.
  bool Download(const LabelDownloadLimits& limits) {
    auto pending = std::async(std::launch::async, [this, limits] {
      return DownloadLabelOverHttp(LabelUrl(), "SF1001", "100*150", FilePath(), limits);
    });
    if (pending.wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << "the download was not bounded";
      m_sim.Stop();
    }
    return pending.get();
  }

  testing_support::WorkFolder m_folder;
  simtest::SimulatorProcess m_sim;
};

TEST_F(LabelDownloadTest, AWholeLabelStays) {
  EXPECT_TRUE(Download({}));
  EXPECT_TRUE(IsPdfFile(FilePath()));
}

TEST_F(LabelDownloadTest, ALabelThatDoesNotArriveWholeWithinTheLimitsLeavesNoFile) {
  const std::string pdf = "%PDF-1.4\n" + std::string(4000, 'L');
  const struct {
    const char* name;
    const char* mode;
    std::map<std::string, std::string> extra;
    LabelDownloadLimits limits;
  } cases[] = {
      // The head at once, then a body byte every 100 ms, which no stall check
      // stops: the label would take seven minutes.
      {"trickling", "slow", {{"delay_ms", "0"}, {"chunk", "1"}, {"chunk_delay_ms", "100"}, {"head_at_once", "1"}},
       {1s, 16u << 20}},
      {"larger than the cap", "reply", {{"content_type", "application/pdf"}}, {60s, 1024}},
      {"cut off", "cutoff", {{"missing", "5000"}}, {60s, 16u << 20}},
      {"never answering", "silent", {}, {1s, 16u << 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(m_sim.Script("/label/pdf", c.mode, pdf, c.extra));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Download(c.limits));
    // Well within the minute the stall check would take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
  }
}

// At the program's end the download gives up at once, and leaves no part.
TEST_F(LabelDownloadTest, TheShutdownEndsTheDownloadAndLeavesNoFile) {
  ASSERT_TRUE(m_sim.Script("/label/pdf", "silent"));
  auto pending = std::async(std::launch::async, [this] {
    return DownloadLabelOverHttp(LabelUrl(), "SF1001", "100*150", FilePath());
  });
  for (int tries = 0; tries < 3000 && m_sim.Requests().empty(); ++tries) {
    if (pending.wait_for(10ms) == std::future_status::ready) break;
  }
  ASSERT_EQ(m_sim.Requests().size(), 1u);
  CFetchkit::SetShuttingDown(true);
  ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(pending.get());
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

}  // namespace
