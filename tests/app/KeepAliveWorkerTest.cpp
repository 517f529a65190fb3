// The keep-alive worker on its own (no browser), so ThreadSanitizer can
// watch the hand-over between the GUI thread and the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fetchkit.h"
#include "SessionKeepAlive.h"
#include "SimulatorProcess.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(KeepAliveWorkerTest, OneRequestAtATimeAndNoneLeftBehind) {
  ::setenv("FETCHKIT_STALL_SECONDS", "2", 1);
  simtest::SimulatorProcess sim;
  ASSERT_TRUE(sim.Running());
  ASSERT_TRUE(sim.Script("/session/keepalive", "silent"));
  {
    CSessionKeepAlive keepAlive;
    const std::string url = sim.BaseUrl() + "/session/keepalive";
    EXPECT_TRUE(keepAlive.Refresh(url, "S1"));
    EXPECT_FALSE(keepAlive.Refresh(url, "S1"));  // still out
    ASSERT_TRUE(WaitFor([&] { return keepAlive.Completed() == 1; }));
    EXPECT_TRUE(keepAlive.Refresh(url, "S2"));
    ASSERT_TRUE(WaitFor([&] { return keepAlive.Completed() == 2; }));
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, "sid=S2&act=refresh&datatype=xml");
    EXPECT_TRUE(keepAlive.Refresh(url, "S3"));
  }  // the destructor leaves the request still out to the worker
  ::unsetenv("FETCHKIT_STALL_SECONDS");
  // which ends it within its limits (the silent service: the stall limit).
  EXPECT_TRUE(WaitFor([] { return CSessionKeepAlive::WorkersLeft() == 0; }));
}

// A service that trickles its reply, a byte a second, would hold the frame's
// end for the request's whole time limit: the destructor does not wait, the
// reply reaches no handler after it, and the program's shutdown ends the
// transfer.
TEST(KeepAliveWorkerTest, TheEndNeverWaitsForARequestOut) {
  simtest::SimulatorProcess sim;
  ASSERT_TRUE(sim.Running());
  ASSERT_TRUE(sim.Script("/session/keepalive", "slow", std::string(200, ' ') + "<response/>",
                         {{"delay_ms", "0"}, {"chunk", "1"}, {"chunk_delay_ms", "1000"}}));
  std::atomic<bool> handled{false};
  std::optional<CSessionKeepAlive> keepAlive;
  keepAlive.emplace();
  keepAlive->SetReplyHandler([&](std::string) { handled = true; });
  ASSERT_TRUE(keepAlive->Refresh(sim.BaseUrl() + "/session/keepalive", "S1"));
  ASSERT_TRUE(WaitFor([&] { return sim.Requests().size() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  keepAlive.reset();
  const auto destroying = std::chrono::steady_clock::now() - start;
  EXPECT_LT(destroying, std::chrono::seconds(10)) << "the destructor waited for the reply";
  EXPECT_EQ(CSessionKeepAlive::WorkersLeft(), 1);
  CFetchkit::SetShuttingDown(true);
  EXPECT_TRUE(WaitFor([] { return CSessionKeepAlive::WorkersLeft() == 0; }));
  CFetchkit::SetShuttingDown(false);
  EXPECT_FALSE(handled);
}

TEST(KeepAliveWorkerTest, RepliesReachTheHandlerSetFromAnotherThread) {
  simtest::SimulatorProcess sim;
  ASSERT_TRUE(sim.Running());
  std::mutex lock;
  std::vector<std::string> replies;
  CSessionKeepAlive keepAlive;
  keepAlive.SetReplyHandler([&](std::string reply) {
    std::lock_guard guard(lock);
    replies.push_back(std::move(reply));
  });
  const std::string url = sim.BaseUrl() + "/session/keepalive";
  ASSERT_TRUE(keepAlive.Refresh(url, "unknown"));
  ASSERT_TRUE(WaitFor([&] { return keepAlive.Completed() == 1; }));
  std::lock_guard guard(lock);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find("<result>false</result>"), std::string::npos);
}

}  // namespace
