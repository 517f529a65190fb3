// The keep-alive worker on its own (no browser), so ThreadSanitizer can
// watch the hand-over between the GUI thread and the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fetchkit.h"
#include "SessionKeepAlive.h"
#include "SimulatorProcess.h"
#include "simhttp/Server.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int limitMs = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Replies held until the test lets them go, so a request is "still out" for
// as long as the test says, however fast or slow the machine is.
class HeldReplies {
 public:
  simhttp::Reply Answer() {
    std::unique_lock guard(m_lock);
    const int mine = m_arrived++;
    m_changed.wait(guard, [&] { return mine < m_released; });
    return simhttp::Reply::Text("<root><result>true</result></root>");
  }
  void Release(int count) {
    {
      std::lock_guard guard(m_lock);
      m_released = std::max(m_released, count);
    }
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_arrived = 0;
  int m_released = 0;
};

TEST(KeepAliveWorkerTest, OneRequestAtATimeAndNoneLeftBehind) {
  HeldReplies held;
  simhttp::Server server;
  server.Route("POST", "/session/keepalive", [&](const simhttp::Request&) { return held.Answer(); });
  ASSERT_TRUE(server.Start());
  const std::string url = server.BaseUrl() + "/session/keepalive";
  {
    CSessionKeepAlive keepAlive;
    // Goes first on every way out, so no reply stays held behind a failed check.
    const std::unique_ptr<HeldReplies, void (*)(HeldReplies*)> releaseAll(&held, [](HeldReplies* h) { h->Release(1 << 30); });
    EXPECT_TRUE(keepAlive.Refresh(url, "S1"));
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(30)));
    EXPECT_FALSE(keepAlive.Refresh(url, "S1"));  // still out
    held.Release(1);
    ASSERT_TRUE(WaitFor([&] { return keepAlive.Completed() == 1; }));
    EXPECT_TRUE(keepAlive.Refresh(url, "S2"));
    ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(30)));
    held.Release(2);
    ASSERT_TRUE(WaitFor([&] { return keepAlive.Completed() == 2; }));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, "sid=S2&act=refresh&datatype=xml");
    EXPECT_TRUE(keepAlive.Refresh(url, "S3"));
    ASSERT_TRUE(server.WaitForRequests(3, std::chrono::seconds(30)));
    held.Release(3);
  }  // the destructor leaves the third request to the worker, which ends with it
  EXPECT_EQ(server.Requests().size(), 3u);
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
