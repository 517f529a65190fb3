// Work run off the GUI thread while the GUI thread keeps handling events.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/gui/OffGuiThread.h"
#include "platform/gui/WorkerThreads.h"

namespace {

using namespace platform::gui;
using namespace std::chrono_literals;

class OffGuiThread : public testing::Test {
 protected:
  void TearDown() override {
    ShutDownWorkers();
    AllowWorkers();
  }
};

TEST_F(OffGuiThread, EventsAreHandledWhileTheWorkRunsElsewhere) {
  std::atomic<int> ticks{0};
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(20);
  QThread* ranOn = nullptr;
  int result = 0;
  // The work ends only once the GUI thread has handled five timer events
  // meanwhile (or gives up after a generous bound).
  ASSERT_TRUE(RunOffGuiThread([&] {
    ranOn = QThread::currentThread();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ticks < 5 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    result = 42;
  }));
  EXPECT_EQ(result, 42) << "returns only once the work is done";
  EXPECT_NE(ranOn, QThread::currentThread());
  EXPECT_GE(ticks, 5);
}

TEST_F(OffGuiThread, QuickWorkReturnsAtOnceAgainAndAgain) {
  // Work that ends before the loop starts must not leave the caller waiting.
  int runs = 0;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(RunOffGuiThread([&runs] { ++runs; }));
  EXPECT_EQ(runs, 200);
}

TEST_F(OffGuiThread, OffTheGuiThreadTheWorkRunsInPlace) {
  std::thread::id ranOn;
  bool answered = false;
  std::thread caller([&] { answered = RunOffGuiThread([&ranOn] { ranOn = std::this_thread::get_id(); }); });
  const std::thread::id callerId = caller.get_id();
  caller.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(ranOn, callerId);
}

TEST_F(OffGuiThread, NothingRunsOnceShutdownHasBegun) {
  ShutDownWorkers();
  bool ran = false;
  EXPECT_FALSE(RunOffGuiThread([&ran] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
