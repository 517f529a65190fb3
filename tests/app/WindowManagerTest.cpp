// The client under a real window manager (openbox) with a notification area
// (trayer) on a private X server: what only shows where a window manager
// decides about mapping, maximising and focus.
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include "AppTestSupport.h"
#include "Screenshots.h"

namespace apptest {
namespace {

class WindowManagerTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    platform::gui::SetNotificationAreaForTesting(std::nullopt);  // the real one
    ASSERT_TRUE(PumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
        << "trayer gives the display a notification area";
  }

  // The frame as the window manager shows it: mapped, maximised, focused.
  bool FrameMaximisedInFront() const {
    CMainFrame* frame = Frame();
    return frame && frame->isVisible() && frame->isMaximized() && !frame->isMinimized() &&
           QGuiApplication::focusWindow() == frame->windowHandle();
  }

  // The screen as the X server shows it, once it shows something.
  static void SaveScreen(const char* name) {
    QImage screen;
    PumpUntil([&] { return bool(testing_support::ShowsSomething(screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage())); }, 10000);
    EXPECT_TRUE(testing_support::SaveScreenshot(screen, QString::fromUtf8(name)));
  }

  static QString WindowId(QWidget* window) { return QString::number(window->winId()); }
  // The window manager's view of the window, for failure messages.
  static std::string XProperties(QWidget* window) {
    QProcess xprop;
    xprop.start("xprop", {"-id", WindowId(window), "_NET_WM_STATE", "WM_STATE", "WM_HINTS"});
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().toStdString();
  }
};

TEST_F(WindowManagerTest, TheTrayQuestionThenASecondStartBringsTheFrameBackMaximisedInFront) {
  // The real question box, answered by its "是(Y)" button.
  platform::gui::SetMessageBoxHandler({});
  bool asked = false;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || asked) return;
    asked = true;
    PumpFor(300);
    SaveScreen("wm-tray-question");
    box->button(QMessageBox::Yes)->click();
  });
  answerer.start(100);

  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 15000));
  Frame()->close();
  EXPECT_TRUE(asked);
  ASSERT_TRUE(PumpUntil([this] { return !Frame()->isVisible(); }, 5000)) << "hidden in the tray";
  EXPECT_FALSE(Frame()->IsDestroyed());
  PumpFor(500);

  EXPECT_TRUE(SecondStart());
  EXPECT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 10000))
      << "visible " << Frame()->isVisible() << " maximised " << Frame()->isMaximized() << " minimised "
      << Frame()->isMinimized() << " " << XProperties(Frame());
  PumpFor(500);
  SaveScreen("wm-restored");
}

TEST_F(WindowManagerTest, RestoreDownGivesANormalWindowWithItsTitleBarOnTheScreen) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 15000));
  // The title bar's restore button, as the window manager carries it out.
  QProcess::execute("wmctrl", {"-i", "-r", WindowId(Frame()), "-b", "remove,maximized_vert,maximized_horz"});
  ASSERT_TRUE(PumpUntil([this] { return !Frame()->isMaximized(); }, 10000));
  PumpFor(500);
  const QRect screen = Frame()->screen()->availableGeometry();
  const QRect outer = Frame()->frameGeometry();
  EXPECT_TRUE(screen.contains(outer.topLeft())) << "title bar on the screen: frame at " << outer.x() << ","
                                                 << outer.y();
  EXPECT_LT(outer.width(), screen.width());
  EXPECT_LT(outer.height(), screen.height());
  SaveScreen("wm-restored-down");
}

}  // namespace
}  // namespace apptest
