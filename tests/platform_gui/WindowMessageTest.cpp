#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "PumpEvents.h"
#include "platform/gui/WindowMessage.h"

namespace {

using namespace platform::gui;

class Receiver : public QObject, public MessageTarget {
 public:
  LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
    handledOn = QThread::currentThread();
    seen.push_back(message);
    return static_cast<LRESULT>(wParam) + lParam;
  }
  QThread* handledOn = nullptr;
  std::vector<unsigned> seen;
};

using testing_support::PumpUntil;

// Waits, without handling anything, until a message from another thread is
// in target's queue.
bool WaitUntilQueued(const MessageTarget* target) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (QueuedMessages(target) == 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(WindowMessage, SendOnTheOwnThreadCallsDirectly) {
  Receiver receiver;
  EXPECT_EQ(SendMessage(&receiver, WM_USER + 1000, 2, 3), 5);
  EXPECT_EQ(receiver.seen, std::vector<unsigned>{WM_USER + 1000});
}

TEST(WindowMessage, PostQueuesForTheEventLoop) {
  Receiver receiver;
  EXPECT_TRUE(PostMessage(&receiver, WM_CLOSE));
  EXPECT_TRUE(receiver.seen.empty());
  PumpUntil([&] { return !receiver.seen.empty(); });
  EXPECT_EQ(receiver.seen, std::vector<unsigned>{WM_CLOSE});
}

TEST(WindowMessage, SendFromAWorkerBlocksUntilTheGuiThreadHandledIt) {
  Receiver receiver;
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(&receiver, PBM_SETPOS, 40, 2); });
  PumpUntil([&] { return result != -1; });
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(receiver.handledOn, QThread::currentThread());
}

TEST(WindowMessage, ASendToAReceiverDestroyedFirstAnswersZero) {
  auto* receiver = new Receiver;
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = SendMessage(receiver, WM_USER + 1, 1, 1); });
  const bool queued = WaitUntilQueued(receiver);  // the worker no longer touches the receiver
  EXPECT_TRUE(queued);
  if (queued) delete receiver;  // the queued message is dropped with its receiver
  PumpUntil([&] { return result != -1; });
  worker.join();
  EXPECT_EQ(result, 0);
  if (!queued) delete receiver;
}

TEST(WindowMessage, ANullTargetIsRefused) {
  EXPECT_FALSE(PostMessage(nullptr, WM_CLOSE));
  EXPECT_EQ(SendMessage(nullptr, WM_CLOSE), 0);
}

TEST(WindowMessage, MessagesKeepTheirOrderAndSkipADestroyedReceiver) {
  Receiver first;
  auto* second = new Receiver;
  PostMessage(&first, WM_USER + 1);
  PostMessage(second, WM_USER + 2);
  PostMessage(&first, WM_USER + 3);
  delete second;
  PumpUntil([&] { return first.seen.size() == 2; });
  EXPECT_EQ(first.seen, (std::vector<unsigned>{WM_USER + 1, WM_USER + 3}));
}

}  // namespace
