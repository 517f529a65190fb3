// The tray icon: added and removed around locks, gone with its owner, the
// tip cut to whole characters, clicks to the owner or to the tray's own
// menu and default command, and the icon animation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "PumpEvents.h"
#include "Resources.h"
#include "SystemTray.h"
#include "platform/CodePage.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/MenuResource.h"
#include "platform/gui/MessageIds.h"
#include "Screenshots.h"

namespace {

using namespace platform::gui;
using testing_support::PumpFor;
using testing_support::PumpUntil;

// Tray texts are bytes in the ANSI code page, so each non-ASCII literal has to pass through here
// before it is handed to the tray or compared with its fields.
std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// Stands in for the main frame: records the messages it receives.
class RecordingWindow : public QWidget, public MessageTarget {
 public:
  // Only records, in order of arrival, and answers 0 for every message, so a test can compare both
  // the content and the sequence of what the tray sent.
  LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({message, wParam, lParam});
    return 0;
  }
  struct Message {
    unsigned id;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
  };
  std::vector<Message> messages;
};

// One observed notify-icon call. The icon data is left out, so a whole test run compares as a
// plain list of message and result.
struct ShellCall {
  DWORD message;
  BOOL result;
  bool operator==(const ShellCall&) const = default;
};

class SystemTrayTest : public ::testing::Test {
 protected:
  // The main window has to be set because a tray without an owner sends its menu commands there;
  // that way they land in the same recorder as the owner's notifications.
  void SetUp() override {
    SetNotifyIconObserver([this](DWORD message, const NOTIFYICONDATA&, BOOL result) {
      calls.push_back({message, result});
    });
    AfxSetMainWnd(&mainWindow);
  }
  // The observer holds this fixture's address, so it must go before the fixture does. The main
  // window and the menu registration outlive a test too and would leak into the next one.
  void TearDown() override {
    AfxSetMainWnd(nullptr);
    SetNotifyIconObserver({});
    RegisterMenuResource(CSystemTray::kIconId, {});
  }

  // One solid colour per icon lets a test tell which icon is shown from a single pixel.
  static QIcon Square(QColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
  }

  // Holds both a CR LF and two-byte characters, so the tests that use it cover line-break handling
  // as well as the conversion from ANSI.
  const CString tip = Ansi("蕨谷寄件助手") + " \r\n" + Ansi("当前用户：") + "tester";
  RecordingWindow mainWindow;
  std::vector<ShellCall> calls;
};

TEST_F(SystemTrayTest, CreateFillsTheDataAndTheOwnerAddsTheIconWithItsTip) {
  CSystemTray tray;
  ASSERT_TRUE(tray.Create(&mainWindow, tip, Square(Qt::blue)));
  EXPECT_TRUE(tray.m_bEnabled);
  EXPECT_FALSE(tray.m_bIconShown);
  EXPECT_TRUE(calls.empty()) << "Create adds no icon";
  EXPECT_EQ(tray.m_nid.hWnd, &mainWindow);
  EXPECT_EQ(tray.m_nid.uID, 128u);
  EXPECT_EQ(tray.m_nid.uCallbackMessage, CSystemTray::WM_TRAY_NOTIFY);
  // Pins the number itself; the line above would still pass if the constant changed.
  EXPECT_EQ(tray.m_nid.uCallbackMessage, WM_USER + 1211);
  EXPECT_EQ(CString(tray.m_nid.szTip), tip);

  tray.AddIcon();
  EXPECT_TRUE(tray.m_bIconShown);
  const QSystemTrayIcon* shown = FindNotifyIcon(&mainWindow, 128);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  // The tip went in with "\r\n" but the tooltip has only "\n": the carriage return is dropped on
  // the way, while the space before it stays.
  EXPECT_EQ(shown->toolTip(), QString::fromUtf8("蕨谷寄件助手 \n当前用户：tester"));
  EXPECT_FALSE(shown->icon().isNull());
}

// Adding while shown and removing while removed call nothing; the object's
// end removes the icon, and asks even when a lock had removed it.
TEST_F(SystemTrayTest, AddAndRemoveAroundLocksAndTheEndRemovesTheIcon) {
  // The five calls up to the unlock reach the shell as three: add, delete, add. In the first case
  // the destructor makes the fourth. In the second, RemoveIcon makes the fourth, and the
  // destructor's fifth answers FALSE because no icon is left.
  const struct {
    const char* name;
    bool removedAtTheEnd;
    std::vector<ShellCall> expected;
  } cases[] = {
      {"shown at the end", false, {{NIM_ADD, TRUE}, {NIM_DELETE, TRUE}, {NIM_ADD, TRUE}, {NIM_DELETE, TRUE}}},
      {"removed at the end",
       true,
       {{NIM_ADD, TRUE}, {NIM_DELETE, TRUE}, {NIM_ADD, TRUE}, {NIM_DELETE, TRUE}, {NIM_DELETE, FALSE}}},
  };
  for (const auto& c : cases) {
    calls.clear();
    {
      // The inner scope ends the tray before the lists are compared, so the destructor's
      // NIM_DELETE is part of what is checked.
      CSystemTray tray;
      tray.Create(&mainWindow, tip, Square(Qt::blue));
      tray.AddIcon();
      tray.AddIcon();
      tray.RemoveIcon();  // a lock
      tray.RemoveIcon();
      EXPECT_EQ(FindNotifyIcon(&mainWindow, 128), nullptr) << c.name;
      tray.AddIcon();  // the unlock
      EXPECT_NE(FindNotifyIcon(&mainWindow, 128), nullptr) << c.name;
      if (c.removedAtTheEnd) tray.RemoveIcon();
    }
    EXPECT_EQ(calls, c.expected) << c.name;
    EXPECT_EQ(FindNotifyIcon(&mainWindow, 128), nullptr) << c.name;
  }
}

TEST_F(SystemTrayTest, ATipTooLongForItsFieldIsCutToWholeCharacters) {
  const std::string chinese = Ansi("当");  // two bytes
  // The field takes 127 bytes and a terminator. Eighty two-byte characters are 160 bytes; byte 127
  // would be the first half of the 64th, so 63 characters, 126 bytes, stay. With a leading 'a' the
  // same 63 characters end exactly at 1 + 126 = 127.
  const struct {
    std::string text;
    size_t kept;
  } cases[] = {
      {std::string(127, 'a'), 127},
      {std::string(200, 'a'), 127},
      {[&] { std::string s; for (int i = 0; i < 80; ++i) s += chinese; return s; }(), 126},
      {"a" + [&] { std::string s; for (int i = 0; i < 80; ++i) s += chinese; return s; }(), 127},
      {"", 0},
  };
  for (const auto& c : cases) {
    char field[128];
    // Filled with non-zero bytes so that the end strlen finds is one CopyTipText wrote, also for
    // the empty text.
    std::memset(field, 'z', sizeof field);
    CopyTipText(field, c.text);
    EXPECT_EQ(std::strlen(field), c.kept) << c.text.size();
    EXPECT_EQ(std::string(field), c.text.substr(0, c.kept));
    // No input contains a question mark, so one in the result could only come from converting a
    // broken character.
    EXPECT_EQ(platform::AnsiToUtf16(field).find(u'?'), std::u16string::npos) << "no half character";
  }
}

// The shell's clicks reach the owner as WM_TRAY_NOTIFY with the icon id and
// the mouse messages of the click.
TEST_F(SystemTrayTest, ClicksReachTheOwnerAsTrayNotifications) {
  CSystemTray tray;
  tray.Create(&mainWindow, tip, Square(Qt::blue));
  tray.AddIcon();
  QSystemTrayIcon* shown = FindNotifyIcon(&mainWindow, 128);
  ASSERT_NE(shown, nullptr);
  // Qt reports a click as one activation, while the owner expects button messages, so each reason
  // becomes a pair. A double click gives the double-click message and then the button's release.
  const struct {
    QSystemTrayIcon::ActivationReason reason;
    unsigned first, second;
  } clicks[] = {
      {QSystemTrayIcon::Trigger, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {QSystemTrayIcon::DoubleClick, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
      {QSystemTrayIcon::Context, WM_RBUTTONDOWN, WM_RBUTTONUP},
      {QSystemTrayIcon::MiddleClick, WM_MBUTTONDOWN, WM_MBUTTONUP},
  };
  for (const auto& click : clicks) {
    mainWindow.messages.clear();
    emit shown->activated(click.reason);
    // Waits for both messages, and asserts, because the next lines index into the list.
    ASSERT_TRUE(PumpUntil([&] { return mainWindow.messages.size() == 2; })) << click.reason;
    EXPECT_EQ(mainWindow.messages[0], (RecordingWindow::Message{CSystemTray::WM_TRAY_NOTIFY, 128, click.first}));
    EXPECT_EQ(mainWindow.messages[1], (RecordingWindow::Message{CSystemTray::WM_TRAY_NOTIFY, 128, click.second}));
  }
}

// Without an owner the tray answers its own clicks: a right click shows the
// first popup of menu 128 with its first item as default, a left double
// click sends that item's command to the main window.
class OwnMenuTest : public SystemTrayTest {
 protected:
  // The base set-up runs first so that the main window is in place. The null owner is what makes
  // the tray handle its own clicks.
  void SetUp() override {
    SystemTrayTest::SetUp();
    RegisterMenuResource(CSystemTray::kIconId, [] {
      auto bar = std::make_unique<QMenu>();
      QMenu* file = bar->addMenu(QString::fromUtf8("文件(&F)"));
      AppendMenuCommand(file, 32810, "订单导入(&I)");
      AppendMenuCommand(file, 32803, "退出(&X)");
      return bar;
    });
    tray.Create(nullptr, tip, Square(Qt::blue));
    tray.AddIcon();
  }
  // With no owner the icon is registered under the tray's own window, not under mainWindow. The
  // icon must exist, which the AddIcon in SetUp provides.
  void Click(QSystemTrayIcon::ActivationReason reason) { emit FindNotifyIcon(&tray, 128)->activated(reason); }
  CSystemTray tray;
};

TEST_F(OwnMenuTest, ARightClickShowsTheMenuAndTheChoiceGoesToTheMainWindow) {
  // Chooses the second item once the menu is up.
  QString defaultItem;
  // Started before the click, so it can choose an item even if showing the menu runs an event loop
  // of its own. It polls until a popup is active.
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    chooser.stop();
    if (popup->defaultAction()) defaultItem = popup->defaultAction()->text();
    // Item 1 is not the default, so receiving 32803 instead of 32810 proves that the choice was
    // sent.
    popup->setActiveAction(popup->actions().at(1));
    QTest::keyClick(popup, Qt::Key_Return);
  });
  chooser.start(10);
  Click(QSystemTrayIcon::Context);
  ASSERT_TRUE(PumpUntil([&] { return !mainWindow.messages.empty(); }));
  EXPECT_EQ(defaultItem, QString::fromUtf8("订单导入(&I)"));
  EXPECT_EQ(mainWindow.messages[0], (RecordingWindow::Message{WM_COMMAND, 32803, 0}));
  EXPECT_EQ(mainWindow.messages.size(), 1u);
}

TEST_F(OwnMenuTest, ALeftDoubleClickSendsTheDefaultCommand) {
  Click(QSystemTrayIcon::DoubleClick);
  ASSERT_TRUE(PumpUntil([&] { return !mainWindow.messages.empty(); }));
  EXPECT_EQ(mainWindow.messages, (std::vector<RecordingWindow::Message>{{WM_COMMAND, 32810, 0}}));
}

TEST_F(OwnMenuTest, WithoutTheMenuResourceNothingHappens) {
  // An empty factory takes back the one SetUp registered.
  RegisterMenuResource(CSystemTray::kIconId, {});
  EXPECT_EQ(tray.OnTrayNotification(128, WM_RBUTTONUP), 0);
  EXPECT_EQ(tray.OnTrayNotification(128, WM_LBUTTONDBLCLK), 0);
  EXPECT_EQ(tray.OnTrayNotification(7, WM_LBUTTONDBLCLK), 0) << "another icon's click";
  EXPECT_EQ(tray.OnTrayNotification(128, WM_MOUSEMOVE), 1);
  // Gives a command that was wrongly posted time to arrive before the list is checked.
  PumpFor(100);
  EXPECT_TRUE(mainWindow.messages.empty());
}

TEST_F(SystemTrayTest, TheAnimationStepsThroughItsFramesAndThenShowsTheIconAgain) {
  CSystemTray tray;
  const QIcon still = Square(Qt::blue);
  tray.Create(&mainWindow, tip, still);
  tray.AddIcon();
  const std::vector<QColor> frames = {Qt::red, Qt::green, Qt::yellow};
  std::vector<QIcon> icons;
  for (const QColor& color : frames) icons.push_back(Square(color));
  EXPECT_FALSE(tray.Animate(20, 1)) << "no frames yet";
  tray.SetIconList(icons);

  std::vector<QRgb> shown;
  // Replaces the fixture's observer. The tray is declared before this vector and so ends after it;
  // its last NIM_DELETE must not touch the vector, which the check for NIM_MODIFY ensures.
  SetNotifyIconObserver([&](DWORD message, const NOTIFYICONDATA& data, BOOL) {
    if (message == NIM_MODIFY) shown.push_back(data.hIcon.pixmap(16).toImage().pixel(8, 8));
  });
  ASSERT_TRUE(tray.Animate(20, 1));
  // One second runs out once more than 1.5 s have passed (whole seconds).
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty() && shown.back() == QColor(Qt::blue).rgb(); }, 10000));
  // At least three frames and the final still icon, enough to see the sequence wrap round.
  ASSERT_GE(shown.size(), 4u);
  // The first step shows frame 1, not frame 0: green, yellow, red, then green again. The last
  // entry is the still icon and is left out.
  for (size_t i = 0; i + 1 < shown.size(); ++i)
    EXPECT_EQ(shown[i], frames[(i + 1) % frames.size()].rgb()) << "frame " << i;
  const size_t steps = shown.size();
  PumpFor(200);
  EXPECT_EQ(shown.size(), steps) << "the timer has stopped";
}

TEST_F(SystemTrayTest, ScreenshotOfTheTrayIcon) {
  CSystemTray tray;
  tray.Create(&mainWindow, tip, LoadIcon(IDR_MAINFRAME));
  tray.AddIcon();
  const QSystemTrayIcon* shown = FindNotifyIcon(&mainWindow, 128);
  ASSERT_NE(shown, nullptr);
  ASSERT_FALSE(shown->icon().isNull());
  // The icon at the sizes a notification area uses, on a panel colour.
  QImage shot(16 + 24 + 32 + 48 + 50, 58, QImage::Format_ARGB32);
  shot.fill(QColor(0x2b, 0x2f, 0x36));
  QPainter painter(&shot);
  int x = 10;
  // Gaps of 10 pixels put the icons at x = 10, 36, 70 and 112; the last ends at 160, leaving 10 of
  // the 170 pixels as right margin. Each is centred on the 48-pixel row, so the smallest starts at
  // y = 21.
  for (const int size : {16, 24, 32, 48}) {
    painter.drawPixmap(x, 5 + (48 - size) / 2, shown->icon().pixmap(size));
    x += size + 10;
  }
  // The painter must let go of the image before it is saved.
  painter.end();
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("tray-icon")));
}

}  // namespace
