// Closing the frame: the first-run question, the tray, the exit command,
// the tray's way back and the account switch.
#include <QSystemTrayIcon>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "AppTestSupport.h"
#include "platform/gui/MessageIds.h"
#include "platform/gui/NotifyIcon.h"
#include "platform/gui/WorkerThreads.h"

namespace apptest {
namespace {

using CloseAndTrayTest = ClientTest;

TEST_F(CloseAndTrayTest, TheFirstCloseAsksOnceAndStoresTheAnswer) {
  const struct {
    int answer;
    bool toTray;
    const char* stored;
  } cases[] = {{platform::gui::IDYES, true, "MiniSizeAtExit=1"}, {platform::gui::IDNO, false, "MiniSizeAtExit=0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    testing_support::WorkFolder work;
    UsePrivateWorld(*sim, work.path());
    boxes.clear();
    boxAnswer = c.answer;
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    frame->close();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Ansi("是否在后续关闭时最小化到托盘？\n此配置可在【选项】中进行修改！"));
    EXPECT_EQ(boxes[0].type, platform::gui::MB_YESNO | platform::gui::MB_ICONQUESTION);
    EXPECT_EQ(frame->IsDestroyed(), !c.toTray);
    if (c.toTray) {
      EXPECT_FALSE(frame->isVisible());
      EXPECT_TRUE(frame->m_trayIcon.m_bIconShown);
    }
    const std::string config = platform::AnsiToUtf8Text(testing_support::ReadFileBytes("FvOption.cfg"));
    EXPECT_NE(config.find(c.stored), std::string::npos) << config;
    EXPECT_NE(config.find("FirstRun=0"), std::string::npos) << config;
    Exit();
  }
}

TEST_F(CloseAndTrayTest, WithoutANotificationAreaClosingMinimisesWithoutAsking) {
  platform::gui::SetNotificationAreaForTesting(false);
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  frame->close();
  EXPECT_TRUE(boxes.empty()) << "no tray to offer";
  EXPECT_FALSE(frame->IsDestroyed());
  EXPECT_TRUE(frame->isVisible()) << "still a window the user can reach";
  EXPECT_TRUE(frame->isMinimized());
  // A stored choice of the tray also minimises.
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  COptionCtrl().EnableMiniSizeAtExit(1);
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMinimized());
}

TEST_F(CloseAndTrayTest, ALaterCloseFollowsTheStoredChoiceWithoutAsking) {
  COptionCtrl options;
  options.LoadOptionFile();
  options.EnableMiniSizeAtExit(1);
  ASSERT_TRUE(Start());
  Frame()->close();
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(Frame()->IsDestroyed());
  EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(CloseAndTrayTest, TheTrayBringsTheHiddenFrameBackMaximised) {
  COptionCtrl().EnableMiniSizeAtExit(1);
  ASSERT_TRUE(Start());
  const struct {
    unsigned mouse;
    bool shows;
  } cases[] = {{platform::gui::WM_MOUSEMOVE, false}, {platform::gui::WM_LBUTTONDOWN, false},
               {platform::gui::WM_RBUTTONUP, false}, {platform::gui::WM_LBUTTONUP, true},
               {platform::gui::WM_LBUTTONDBLCLK, true}};
  for (const auto& c : cases) {
    Frame()->close();
    ASSERT_FALSE(Frame()->isVisible());
    platform::gui::SendMessage(Frame(), WM_TRAY_NOTIFY, 128, c.mouse);
    EXPECT_EQ(Frame()->isVisible(), c.shows) << c.mouse;
    if (c.shows) {
      EXPECT_TRUE(Frame()->isMaximized());
    }
  }
}

TEST_F(CloseAndTrayTest, TheExitCommandEndsTheProgramEvenWithTheTrayChosen) {
  COptionCtrl().EnableMiniSizeAtExit(1);
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  frame->OnCommand(ID_APP_QUIT);
  EXPECT_TRUE(frame->IsDestroyed());
  EXPECT_TRUE(boxes.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Frame(), nullptr);
  // Destroying the frame removed its icon.
  EXPECT_EQ(platform::gui::FindNotifyIcon(frame, 128), nullptr);
}

TEST_F(CloseAndTrayTest, SwitchingAccountEndsTheFrameThenStartsTheProgramAgain) {
  ASSERT_TRUE(Start());
  // The program started again: a script that leaves a mark.
  const auto marker = m_work.path() / "restarted";
  const auto program = m_work.path() / "program.sh";
  testing_support::WriteFileBytes(program, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  COptionCtrl().SetPathInfo(program.c_str());

  boxAnswer = platform::gui::IDNO;
  Frame()->OnCommand(ID_SWITCH_ACCOUNT);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi("您确定要退出，重新登录吗？"));
  EXPECT_FALSE(Frame()->IsDestroyed());

  boxAnswer = platform::gui::IDYES;
  CMainFrame* frame = Frame();
  frame->OnCommand(ID_SWITCH_ACCOUNT);
  EXPECT_TRUE(frame->IsDestroyed());
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker); }));
}

// A worker that outlasts the exit's wait is let go and named in the log; the
// logger it may still write to stays to the end of the process, where a
// sanitized build's leak check must find it reachable.
TEST_F(CloseAndTrayTest, TheExitLetsAWorkerThatOutlastsItsWaitGoAndSaysSo) {
  ASSERT_TRUE(Start());
  // Shared with the worker, which may look at them after the test is done.
  struct Flags {
    std::atomic<bool> running{false}, release{false};
  };
  const auto flags = std::make_shared<Flags>();
  ASSERT_TRUE(platform::gui::StartWorker([flags] {
    flags->running = true;
    while (!flags->release) std::this_thread::yield();
  }));
  ASSERT_TRUE(PumpUntil([&] { return flags->running.load(); }));
  EXPECT_EQ(Exit(), 0);
  flags->release = true;
  // Ours at least: a worker of the program's own (a download begun at the
  // start) may still be under way on a busy machine, and is counted too.
  const std::string log = AppLog();
  const std::string letGo = "退出时未等待结束的后台任务：";
  EXPECT_EQ(Count(log, letGo), 1) << log;
  const size_t at = log.find(letGo);
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(std::atoi(log.c_str() + at + letGo.size()), 1) << log;
  EXPECT_EQ(Count(AppLog(), "客户端程序退出！"), 1);
}

}  // namespace
}  // namespace apptest
