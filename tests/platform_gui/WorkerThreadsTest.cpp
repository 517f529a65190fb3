#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>

#include "PumpEvents.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/WindowMessage.h"
#include "platform/gui/WorkerThreads.h"

namespace {

using namespace platform::gui;
using testing_support::PumpFor;
using testing_support::PumpUntil;

class Receiver : public QObject, public MessageTarget {
 public:
  LRESULT WindowProc(unsigned, WPARAM, LPARAM) override { return ++handled; }
  int handled = 0;
};

class WorkerThreads : public testing::Test {
 protected:
  void TearDown() override {
    ShutDownWorkers();
    AllowWorkers();
  }
};

TEST_F(WorkerThreads, FinishedWorkersAreJoinedAsNewOnesStart) {
  std::atomic<int> ran{0};
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(StartWorker([&ran] { ++ran; }));
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ShutDownWorkers();
  EXPECT_EQ(ran.load(), 200);
  EXPECT_EQ(WorkerCount(), 0);
}

// The exit runs on the GUI thread and does not pump: a worker waiting in a
// Send to the GUI thread must be let go, or the join would never return.
TEST_F(WorkerThreads, ShutdownWakesAWorkerBlockedInASendAndRefusesNewOnes) {
  Receiver receiver;
  std::atomic<LRESULT> answer{-1};
  std::atomic<bool> ranOnGui{true};
  ASSERT_TRUE(StartWorker([&] {
    answer = SendMessage(&receiver, WM_USER + 1000);
    ranOnGui = RunOnGuiThread([] {});
    EXPECT_TRUE(ShuttingDown());
  }));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (QueuedMessages(&receiver) == 0 && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  ASSERT_EQ(QueuedMessages(&receiver), 1u);  // the worker waits in its Send
  ShutDownWorkers();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(ranOnGui.load());
  EXPECT_EQ(receiver.handled, 0);
  PumpFor(50);  // the dropped Send never reaches the window
  EXPECT_EQ(receiver.handled, 0);
  EXPECT_FALSE(StartWorker([] {}));

  AllowWorkers();
  ASSERT_TRUE(StartWorker([&] { answer = SendMessage(&receiver, WM_USER + 1000); }));
  EXPECT_TRUE(PumpUntil([&] { return answer.load() == 1; }, 5000));
}

}  // namespace
