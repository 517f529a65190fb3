// The end signals a desktop sends reach the program's GUI thread in its
// event loop, in order, and the process carries on until the program ends
// itself; a signal its starter ignored stays ignored.
#include "platform/gui/EndSignals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QThread>

#include <vector>

#include "PumpEvents.h"

namespace {

struct Received {
  int signal;
  bool onGuiThread;
};

// Each case runs in a process of its own: the handlers are the process's.
TEST(EndSignals, EachSignalReachesTheGuiThreadInOrder) {
  std::vector<Received> received;
  ASSERT_TRUE(platform::gui::CatchEndSignals([&](int signal) {
    received.push_back({signal, QThread::currentThread() == qApp->thread()});
  }));
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ASSERT_EQ(::raise(signal), 0);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return received.size() == 3; }, 10000));
  const int expected[] = {SIGTERM, SIGINT, SIGHUP};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(received[i].signal, expected[i]);
    EXPECT_TRUE(received[i].onGuiThread);
  }
  EXPECT_STREQ(platform::gui::EndSignalName(SIGTERM), "SIGTERM");
  EXPECT_STREQ(platform::gui::EndSignalName(SIGINT), "SIGINT");
  EXPECT_STREQ(platform::gui::EndSignalName(SIGHUP), "SIGHUP");
}

TEST(EndSignals, ASignalIgnoredByTheStarterStaysIgnored) {
  ASSERT_NE(::signal(SIGHUP, SIG_IGN), SIG_ERR);  // as nohup starts a program
  std::vector<int> received;
  ASSERT_TRUE(platform::gui::CatchEndSignals([&](int signal) { received.push_back(signal); }));
  ASSERT_EQ(::raise(SIGHUP), 0);
  ASSERT_EQ(::raise(SIGTERM), 0);  // comes after the one ignored would have
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !received.empty(); }, 10000));
  EXPECT_EQ(received, std::vector<int>{SIGTERM});
}

}  // namespace
