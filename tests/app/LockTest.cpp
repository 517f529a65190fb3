// The idle lock and the lock command: the frame hides, the tray icon and the
// timers go, the unlock dialog signs in again and everything comes back; a
// cancelled unlock ends the program.
#include <QTest>

#include "AppTestSupport.h"

namespace apptest {
namespace {

constexpr DWORD kMinute = 60000;

class LockTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // What the frame looks like while the unlock dialog is up.
    onLoginDialog = [this](CLoginDlg&) {
      if (!Frame()) return;
      lockedStates.push_back({Frame()->isVisible(), Frame()->m_trayIcon.m_bIconShown != 0,
                              Frame()->IsTimerRunning(TIMER_IDLE_LOCK),
                              Frame()->IsTimerRunning(TIMER_SESSION_REFRESH)});
      // Somebody is at the keyboard again.
      platform::gui::SetInputClockForTesting(0, 0);
    };
  }
  static void SetMinutesToOff(WORD minutes) {
    COptionCtrl().SetOptionInfo(minutes, FALSE, 0x7F000001, "", "9090");
  }
  void IdleTick() { platform::gui::SendMessage(Frame(), platform::gui::WM_TIMER, TIMER_IDLE_LOCK); }

  struct FrameState {
    bool visible;
    bool trayIcon;
    bool idleTimer;
    bool refreshTimer;
  };
  std::vector<FrameState> lockedStates;
};

TEST_F(LockTest, LocksOnlyAfterMoreThanTheIdleMinutes) {
  ASSERT_TRUE(StartAtHome());
  // Now just past the tick count's wrap, the last input before it.
  const DWORD nearWrap = 1000u - platform::gui::GetTickCount();
  const struct {
    WORD minutes;
    DWORD base;
    DWORD idle;
    bool locks;
  } cases[] = {
      {0, 0, 10 * kMinute, false},  {1, 0, kMinute - 1, false},     {1, 0, kMinute, false},
      {1, 0, kMinute + 1, true},    {2, 0, 2 * kMinute + 1, true},  {1, nearWrap, kMinute + 1, true},
      {1, nearWrap, 30000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minutes << " min, idle " << c.idle << " ms, base " << c.base);
    SetMinutesToOff(c.minutes);
    const int before = loginDialogs;
    platform::gui::SetInputClockForTesting(c.base, c.idle);
    IdleTick();
    platform::gui::SetInputClockForTesting(0, 0);
    EXPECT_EQ(loginDialogs - before, c.locks ? 1 : 0);
  }
}

TEST_F(LockTest, AnUnlockBringsBackTheFrameTheTrayIconAndBothTimers) {
  ASSERT_TRUE(StartAtHome());
  SetMinutesToOff(1);
  platform::gui::SetInputClockForTesting(0, kMinute + 1);
  // The frame's own timer notices within a second or two.
  ASSERT_TRUE(PumpUntil([this] { return loginDialogs == 2; }, 10000));
  ASSERT_EQ(lockedStates.size(), 1u);
  EXPECT_FALSE(lockedStates[0].visible);
  EXPECT_FALSE(lockedStates[0].trayIcon);
  EXPECT_FALSE(lockedStates[0].idleTimer);
  EXPECT_FALSE(lockedStates[0].refreshTimer);

  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_TRUE(Frame()->isMaximized());
  EXPECT_TRUE(Frame()->m_trayIcon.m_bIconShown);
  EXPECT_TRUE(Frame()->IsTimerRunning(TIMER_IDLE_LOCK));
  EXPECT_TRUE(Frame()->IsTimerRunning(TIMER_SESSION_REFRESH));
  // The unlock was a second login, with a session id of its own.
  EXPECT_EQ(RequestsTo("/cus_order/l_in_khd_cust.php").size(), 2u);
}

TEST_F(LockTest, CtrlLLocksFromTheKeyboard) {
  ASSERT_TRUE(StartAtHome());
  Frame()->activateWindow();
  QTest::keyClick(Frame(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(PumpUntil([this] { return loginDialogs == 2; }));
  EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(LockTest, ACancelledUnlockEndsTheProgram) {
  ASSERT_TRUE(StartAtHome());
  CancelLogins();
  CMainFrame* frame = Frame();
  frame->OnCommand(ID_APP_LOCK);
  EXPECT_TRUE(frame->IsDestroyed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Frame(), nullptr);
}

}  // namespace
}  // namespace apptest
