// The single-instance channel and the idle clock: a second start asking a
// running instance, and the last input as the program's own windows see it.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PumpEvents.h"
#include "WorkFolder.h"
#include "platform/NamedMutex.h"
#include "platform/gui/LastInput.h"
#include "platform/gui/SingleInstance.h"

namespace {

using testing_support::PumpUntil;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto runtime = m_work.path() / "run";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  // Asks from another thread, as another process would, while this one runs
  // its event loop.
  static bool Ask(const std::string& mark) {
    std::atomic<bool> finished{false};
    bool found = false;
    std::thread asker([&] {
      found = platform::gui::AskRunningInstanceToShow(mark);
      finished = true;
    });
    PumpUntil([&] { return finished.load(); }, 15000);
    asker.join();
    return found;
  }

  testing_support::WorkFolder m_work;
};

TEST_F(SingleInstanceTest, ASecondStartFindsTheRunningInstanceByItsMark) {
  EXPECT_FALSE(Ask("mark"));
  int shown = 0;
  {
    platform::gui::InstanceListener listener;
    ASSERT_TRUE(listener.Listen("mark", [&] {
      ++shown;
      return true;
    }));
    EXPECT_TRUE(Ask("mark"));
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(Ask("another mark"));
    // One listener per mark.
    platform::gui::InstanceListener second;
    EXPECT_FALSE(second.Listen("mark", [] { return true; }));
  }
  EXPECT_FALSE(Ask("mark"));
}

TEST_F(SingleInstanceTest, AnInstanceWithoutAMarkedWindowLetsTheStartGoOn) {
  platform::gui::InstanceListener listener;
  ASSERT_TRUE(listener.Listen("mark", [] { return false; }));
  EXPECT_FALSE(Ask("mark"));
}

// An instance that is ending is waited for: a start goes on only once it
// has gone, and counts it as running while it is still there.
TEST_F(SingleInstanceTest, AnEndingInstanceHoldsTheNameUntilItHasGone) {
  int shown = 0;
  auto listener = std::make_unique<platform::gui::InstanceListener>();
  ASSERT_TRUE(listener->Listen("mark", [&] {
    ++shown;
    return true;
  }));
  listener->SetEnding();
  std::atomic<bool> finished{false};
  bool found = false;
  std::thread asker([&] {
    found = platform::gui::AskRunningInstanceToShow("mark", std::chrono::milliseconds(300));
    finished = true;
  });
  PumpUntil([&] { return finished.load(); }, 15000);
  asker.join();
  EXPECT_TRUE(found);
  EXPECT_EQ(shown, 0) << "an ending instance shows nothing";
  platform::gui::InstanceListener another;
  EXPECT_FALSE(another.Listen("mark", [] { return true; }));
  listener.reset();
  EXPECT_FALSE(Ask("mark"));
  EXPECT_TRUE(another.Listen("mark", [] { return true; }));
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedInstanceIsTakenOver) {
  const std::string path = platform::gui::InstanceSocketPath("mark");
  ASSERT_EQ(path.rfind(platform::RuntimeFolder(), 0), 0u) << path;
  testing_support::WriteFileBytes(path, "");  // nobody answers on it
  platform::gui::InstanceListener listener;
  ASSERT_TRUE(listener.Listen("mark", [] { return true; }));
  EXPECT_TRUE(Ask("mark"));
}

// True once the peer has read every byte sent on `fd` so far: on a unix
// socket the bytes the reader has not taken stay charged to the sender
// (SIOCOUTQ) until it reads them. False after 10 s.
bool WaitUntilPeerHasRead(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int unread = 0;
  while (::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return unread == 0;
}

// What another start may send: the request in pieces, or some other line;
// each gets the answer its first line asks for. A piece goes only once the
// listener has read the one before, so the pieces arrive apart.
TEST_F(SingleInstanceTest, EachLineIsAnsweredHoweverItArrives) {
  int shown = 0;
  platform::gui::InstanceListener listener;
  ASSERT_TRUE(listener.Listen("mark", [&] {
    ++shown;
    return true;
  }));
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    const char* answer;
    int shownAfter;
  } cases[] = {{"the request in two pieces", {"sh", "ow\n"}, "shown\n", 1},
               {"another line", {"hello\n"}, "none\n", 1},
               {"a request with more after it", {"show\nshow"}, "shown\n", 2},
               {"an overlong line", {std::string(100, 'x') + "\n"}, "none\n", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> finished{false};
    std::string answer;
    int piecesReadApart = 0;
    std::thread asker([&] {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = platform::gui::InstanceSocketPath("mark");
      std::memcpy(address.sun_path, path.c_str(), path.size());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      const timeval wait{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
          const std::string& piece = c.pieces[i];
          (void)::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
          if (i + 1 < c.pieces.size() && WaitUntilPeerHasRead(fd)) ++piecesReadApart;
        }
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
      }
      ::close(fd);
      finished = true;
    });
    PumpUntil([&] { return finished.load(); }, 15000);
    asker.join();
    EXPECT_EQ(piecesReadApart, static_cast<int>(c.pieces.size()) - 1) << "each piece was read before the next went";
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(shown, c.shownAfter);
  }
}

TEST(LastInputTest, TheProgramsOwnInputMovesTheLastInputTick) {
  if (platform::gui::UsesSessionIdleTime()) GTEST_SKIP() << "the X session's idle time answers here";
  platform::gui::StartInputWatch();
  QLineEdit edit;
  edit.show();
  platform::gui::LASTINPUTINFO before;
  ASSERT_TRUE(platform::gui::GetLastInputInfo(&before));
  QTest::qWait(30);
  QTest::keyClick(&edit, Qt::Key_A);
  platform::gui::LASTINPUTINFO after;
  ASSERT_TRUE(platform::gui::GetLastInputInfo(&after));
  EXPECT_GE(static_cast<DWORD>(after.dwTime - before.dwTime), 20u);
  EXPECT_LE(static_cast<DWORD>(platform::gui::GetTickCount() - after.dwTime), 1000u);
}

TEST(LastInputTest, AWrongStructureSizeIsRefused) {
  platform::gui::LASTINPUTINFO info;
  info.cbSize = 4;
  EXPECT_FALSE(platform::gui::GetLastInputInfo(&info));
  EXPECT_FALSE(platform::gui::GetLastInputInfo(nullptr));
}

TEST(LastInputTest, TheTestClockGivesExactIdleTimesAcrossTheWrap) {
  // Now is just past the wrap; the last input was just before it.
  const DWORD justPastWrap = 1000u - platform::gui::GetTickCount();
  platform::gui::SetInputClockForTesting(justPastWrap, 60001);
  platform::gui::LASTINPUTINFO info;
  ASSERT_TRUE(platform::gui::GetLastInputInfo(&info));
  const DWORD now = platform::gui::GetTickCount();
  EXPECT_EQ(static_cast<DWORD>(now - info.dwTime), 60001u);
  EXPECT_GT(info.dwTime, now);  // the tick count wrapped since
  platform::gui::SetInputClockForTesting(0, 0);
}

}  // namespace
