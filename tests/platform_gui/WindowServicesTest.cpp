// The window services behind the main frame's parts: work for the GUI
// thread, timers by id, the main window, notification-area icons and menu
// resources.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "PumpEvents.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/MenuResource.h"
#include "platform/gui/MessageIds.h"
#include "platform/gui/NotifyIcon.h"
#include "platform/gui/TimerTable.h"

namespace {

using namespace platform::gui;
using testing_support::PumpFor;
using testing_support::PumpUntil;

// A window that records its messages and can kill a timer from its handler.
class Window : public QObject, public MessageTarget {
 public:
  LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back({message, wParam, lParam});
    if (message == WM_TIMER && wParam == killOnTick) timers.KillTimer(wParam);
    return 0;
  }
  size_t Count(unsigned message, WPARAM wParam) const {
    size_t count = 0;
    for (const auto& m : seen) count += m.message == message && m.wParam == wParam;
    return count;
  }
  struct Seen {
    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  UINT_PTR killOnTick = 0;
  TimerTable timers{this};
};

TEST(GuiThread, WorkFromAWorkerRunsOnTheGuiThreadAndTheWorkerWaitsForIt) {
  EXPECT_TRUE(IsGuiThread());
  QThread* ranOn = nullptr;
  std::atomic<bool> returned{false};
  bool ranBeforeReturn = false;
  std::thread worker([&] {
    EXPECT_FALSE(IsGuiThread());
    EXPECT_TRUE(RunOnGuiThread([&] { ranOn = QThread::currentThread(); }));
    ranBeforeReturn = ranOn != nullptr;
    returned = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(ranBeforeReturn);
  EXPECT_EQ(ranOn, QThread::currentThread());

  bool ranHere = false;
  EXPECT_TRUE(RunOnGuiThread([&] { ranHere = true; }));
  EXPECT_TRUE(ranHere) << "on the GUI thread it runs at once";
}

TEST(TimerTable, TicksArriveAsWmTimerWithTheirIdUntilKilled) {
  Window window;
  EXPECT_EQ(window.timers.SetTimer(7, 10), 7u);
  EXPECT_EQ(window.timers.SetTimer(9, 10), 9u);
  EXPECT_EQ(window.timers.SetTimer(0, 10), 0u) << "id 0 is refused";
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER, 7) >= 3 && window.Count(WM_TIMER, 9) >= 3; }));
  EXPECT_TRUE(window.timers.KillTimer(7));
  EXPECT_FALSE(window.timers.KillTimer(7)) << "no such timer any more";
  EXPECT_FALSE(window.timers.IsTimerRunning(7));
  const size_t ticksOfSeven = window.Count(WM_TIMER, 7);
  const size_t ticksOfNine = window.Count(WM_TIMER, 9);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER, 9) >= ticksOfNine + 3; }));
  EXPECT_EQ(window.Count(WM_TIMER, 7), ticksOfSeven);
}

TEST(TimerTable, SettingARunningIdRestartsItWithTheNewPeriod) {
  Window window;
  window.timers.SetTimer(3, 60000);
  window.timers.SetTimer(3, 10);
  EXPECT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER, 3) >= 2; })) << "the short period applies";
}

TEST(TimerTable, AHandlerMayKillTheTimerItHandles) {
  Window window;
  window.killOnTick = 4;
  window.timers.SetTimer(4, 10);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER, 4) == 1; }));
  PumpFor(100);
  EXPECT_EQ(window.Count(WM_TIMER, 4), 1u);
  EXPECT_FALSE(window.timers.IsTimerRunning(4));
}

TEST(TimerTable, AWorkerSetsAndKillsATimerOnAGuiWindow) {
  Window window;
  std::atomic<int> step{0};
  UINT_PTR setResult = 0;
  int killResult = 0;
  std::thread worker([&] {
    setResult = window.timers.SetTimer(2026, 10);
    step = 1;
    while (step != 2) std::this_thread::yield();
    killResult = window.timers.KillTimer(2026);
    step = 3;
  });
  ASSERT_TRUE(PumpUntil([&] { return step == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TIMER, 2026) >= 2; })) << "ticks arrive on the GUI thread";
  step = 2;
  ASSERT_TRUE(PumpUntil([&] { return step == 3; }));
  worker.join();
  EXPECT_EQ(setResult, 2026u);
  EXPECT_EQ(killResult, 1);
  const size_t ticks = window.Count(WM_TIMER, 2026);
  PumpFor(100);
  EXPECT_EQ(window.Count(WM_TIMER, 2026), ticks);
}

TEST(MainWnd, NamesTheWindowOthersSendTo) {
  Window window;
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  AfxSetMainWnd(&window);
  MessageTarget* seenByWorker = nullptr;
  std::thread([&] { seenByWorker = AfxGetMainWnd(); }).join();
  EXPECT_EQ(seenByWorker, &window);
  AfxSetMainWnd(nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

class NotifyIconTest : public ::testing::Test {
 protected:
  void TearDown() override {
    NOTIFYICONDATA data = Data();
    Shell_NotifyIcon(NIM_DELETE, &data);
  }
  NOTIFYICONDATA Data(UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP) {
    NOTIFYICONDATA data;
    data.hWnd = &owner;
    data.uID = 5;
    data.uFlags = flags;
    data.uCallbackMessage = WM_USER + 1211;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkCyan);
    data.hIcon = QIcon(pixmap);
    std::strcpy(data.szTip, "line one\r\nline two");
    return data;
  }
  Window owner;
};

TEST_F(NotifyIconTest, AnIconIsAddedOnceChangedWhileThereAndDeletedOnce) {
  NOTIFYICONDATA data = Data();
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &data)) << "nothing to change yet";
  EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data)) << "the icon is there already";
  QSystemTrayIcon* icon = FindNotifyIcon(&owner, 5);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->toolTip(), "line one\nline two");

  NOTIFYICONDATA tipOnly = Data(NIF_TIP);
  std::strcpy(tipOnly.szTip, "changed");
  tipOnly.hIcon = QIcon();
  EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tipOnly));
  EXPECT_EQ(icon->toolTip(), "changed");
  EXPECT_FALSE(icon->icon().isNull()) << "only the flagged fields change";

  EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
  EXPECT_EQ(FindNotifyIcon(&owner, 5), nullptr);
  EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));
}

TEST_F(NotifyIconTest, ClicksArePostedOnlyToAnOwnerThatAskedForThem) {
  for (const bool asked : {true, false}) {
    NOTIFYICONDATA data = Data(asked ? NIF_MESSAGE | NIF_ICON : NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    owner.seen.clear();
    emit FindNotifyIcon(&owner, 5)->activated(QSystemTrayIcon::Trigger);
    PumpUntil([&] { return owner.seen.size() == 2; }, asked ? 10000 : 200);
    const std::vector<Window::Seen> expected =
        asked ? std::vector<Window::Seen>{{WM_USER + 1211, 5, WM_LBUTTONDOWN}, {WM_USER + 1211, 5, WM_LBUTTONUP}}
              : std::vector<Window::Seen>{};
    EXPECT_EQ(owner.seen, expected) << asked;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
  }
}

TEST(MenuResource, MenusAreBuiltFreshByIdWithCommandIdsAndPopups) {
  RegisterMenuResource(311, [] {
    auto bar = std::make_unique<QMenu>();
    QMenu* popup = bar->addMenu("tray");
    AppendMenuCommand(popup, 32775, "show");
    popup->addSeparator();
    AppendMenuCommand(popup, 32803, "quit");
    popup->addMenu("more");
    return bar;
  });
  const std::unique_ptr<QMenu> first = LoadMenu(311);
  const std::unique_ptr<QMenu> second = LoadMenu(311);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first.get(), second.get()) << "each load is the caller's own";
  EXPECT_EQ(LoadMenu(312), nullptr);

  QMenu* popup = GetSubMenu(first.get(), 0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetSubMenu(first.get(), 1), nullptr);
  EXPECT_EQ(GetMenuItemID(popup, 0), 32775u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 0xFFFFFFFFu) << "a separator";
  EXPECT_EQ(GetMenuItemID(popup, 2), 32803u);
  EXPECT_EQ(GetMenuItemID(popup, 3), 0xFFFFFFFFu) << "a popup";
  EXPECT_EQ(GetMenuItemID(popup, 9), 0xFFFFFFFFu) << "no item";

  SetMenuDefaultItem(popup, 0, TRUE);
  EXPECT_EQ(popup->defaultAction(), popup->actions().at(0));
  SetMenuDefaultItem(popup, 32803, FALSE);
  EXPECT_EQ(popup->defaultAction(), popup->actions().at(2));

  RegisterMenuResource(311, {});
  EXPECT_EQ(LoadMenu(311), nullptr);
}

}  // namespace
