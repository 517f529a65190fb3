// The client under a real window manager (openbox) with a notification area
// (trayer) on a private X server: what only shows where a window manager
// decides about mapping, maximising and focus.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <functional>

#include "AppTestSupport.h"
#include "PictureEx.h"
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
  // The window the window manager has made active (and drawn as such), as
  // it announces on the root window; Qt's own focus can come first.
  static bool ActiveForTheWindowManager(QWidget* window) {
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    xprop.waitForFinished(5000);
    const QString answer = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
    bool ok = false;
    const qulonglong active = answer.section(' ', -1).toULongLong(&ok, 0);
    return ok && active == window->winId();
  }
  // Whether the window manager manages the window: it lists every window it
  // has taken on the root window, and drops one that was unmapped.
  static bool ManagedByTheWindowManager(QWidget* window) {
    QProcess xprop;
    xprop.start("xprop", {"-root", "-notype", "_NET_CLIENT_LIST"});
    xprop.waitForFinished(5000);
    const QString answer = QString::fromLatin1(xprop.readAllStandardOutput());
    const QString list = answer.section('#', 1);
    for (const QString& id : list.split(',', Qt::SkipEmptyParts)) {
      bool ok = false;
      if (id.trimmed().toULongLong(&ok, 0) == window->winId() && ok) return true;
    }
    return false;
  }
  // The window manager's view of the window, for failure messages.
  static std::string XProperties(QWidget* window,
                                 const QStringList& names = {"_NET_WM_STATE", "WM_STATE", "WM_HINTS"}) {
    QProcess xprop;
    xprop.start("xprop", QStringList{"-id", WindowId(window)} + names);
    xprop.waitForFinished(5000);
    return xprop.readAllStandardOutput().toStdString();
  }

  // Hands the first modal message box that shows to `answer`, once.
  void WhenABoxShows(std::function<void(QMessageBox*)> answer) {
    boxShown = false;
    // One answer at a time: an earlier call's handler would answer this box
    // with references into a call that has returned.
    QObject::disconnect(&m_boxWatch, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(&m_boxWatch, &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Answered once its window is on the screen: a box still being shown
      // is left to finish showing first.
      if (!box || boxShown || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
      boxShown = true;
      m_boxWatch.stop();
      answer(box);
    });
    m_boxWatch.start(100);
  }
  bool boxShown = false;

 private:
  QTimer m_boxWatch;
};

// What reaches the program from the X server: an Escape key press, a request
// to close a window.
class Arrivals : public QObject {
 public:
  Arrivals() { qApp->installEventFilter(this); }
  ~Arrivals() override { qApp->removeEventFilter(this); }
  bool escape = false;
  QObject* closed = nullptr;  // the last window asked to close

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape = true;
    if (event->type() == QEvent::Close && target->isWidgetType()) closed = target;
    return false;
  }
};

// The ink of a window's title bar as the X server shows it: per row, the
// pixels that differ from the row's most frequent colour (the bar's own),
// so the caption's glyphs, the icon and the buttons. Negative until the
// window manager has framed the window.
int TitleBarInk(QWidget* window) {
  const QRect outer = window->frameGeometry();
  const int barHeight = window->geometry().top() - outer.top();
  if (barHeight < 8) return -1;
  const QImage bar = QGuiApplication::primaryScreen()
                         ->grabWindow(0, outer.left(), outer.top(), outer.width(), barHeight)
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32);
  int ink = 0;
  for (int y = 0; y < bar.height(); ++y) ink += testing_support::InkIn(bar, QRect(0, y, bar.width(), 1));
  return ink;
}

TEST_F(WindowManagerTest, TheTrayQuestionThenASecondStartBringsTheFrameBackMaximisedInFront) {
  // The real question box, answered by its "是(Y)" button.
  platform::gui::SetMessageBoxHandler({});
  WhenABoxShows([](QMessageBox* box) {
    PumpFor(300);
    SaveScreen("wm-tray-question");
    box->button(QMessageBox::Yes)->click();
  });

  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 15000));
  ASSERT_TRUE(ManagedByTheWindowManager(Frame()));
  Frame()->close();
  EXPECT_TRUE(boxShown);
  ASSERT_TRUE(PumpUntil([this] { return !Frame()->isVisible(); }, 5000)) << "hidden in the tray";
  EXPECT_FALSE(Frame()->IsDestroyed());
  // The second start comes once the window manager has let go of the
  // hidden frame, so the restore has to map it anew.
  ASSERT_TRUE(PumpUntil([this] { return !ManagedByTheWindowManager(Frame()); }, 10000)) << XProperties(Frame());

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
  // The window manager places the restored window in a move of its own.
  const QRect screen = Frame()->screen()->availableGeometry();
  PumpUntil([&] {
    const QRect placed = Frame()->frameGeometry();
    return screen.contains(placed.topLeft()) && placed.width() < screen.width() && placed.height() < screen.height();
  }, 10000);
  const QRect outer = Frame()->frameGeometry();
  EXPECT_TRUE(screen.contains(outer.topLeft())) << "title bar on the screen: frame at " << outer.x() << ","
                                                 << outer.y();
  EXPECT_LT(outer.width(), screen.width());
  EXPECT_LT(outer.height(), screen.height());
  SaveScreen("wm-restored-down");
}

// The first-close question on a real desktop: Escape and the title bar's
// close button leave it up and store nothing; the program goes on; only a
// button answers it.
TEST_F(WindowManagerTest, EscapeAndTheCloseButtonLeaveTheFirstCloseQuestionUp) {
  platform::gui::SetMessageBoxHandler({});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 15000));
  const std::string configBefore = ConfigFile();
  Arrivals arrivals;
  WhenABoxShows([&](QMessageBox* box) {
    EXPECT_EQ(box->text(), QString::fromUtf8("是否在后续关闭时最小化到托盘？\n此配置可在【选项】中进行修改！"));
    EXPECT_TRUE(PumpUntil([&] { return QGuiApplication::focusWindow() == box->windowHandle(); }, 10000))
        << "the question has the keyboard";
    // The user's Escape, as the X server delivers it to the focused window.
    QProcess::execute("xdotool", {"key", "Escape"});
    EXPECT_TRUE(PumpUntil([&] { return arrivals.escape; }, 10000)) << "the key reached the program";
    EXPECT_TRUE(box->isVisible()) << "Escape leaves the question up";
    // The title bar's close button, as the window manager carries it out.
    QProcess::execute("wmctrl", {"-i", "-c", WindowId(box)});
    EXPECT_TRUE(PumpUntil([&] { return arrivals.closed == box; }, 10000)) << "the window manager asked the box to close";
    EXPECT_TRUE(box->isVisible()) << "the close button leaves the question up";
    EXPECT_EQ(ConfigFile(), configBefore) << "nothing is stored before an answer";
    EXPECT_TRUE(COptionCtrl::GetOptionData().IsFirstRun());
    SaveScreen("wm-tray-question-after-escape");
    box->button(QMessageBox::Yes)->click();
  });
  Frame()->close();
  EXPECT_TRUE(boxShown);
  EXPECT_FALSE(Frame()->IsDestroyed()) << "the program goes on";
  const std::string config = ConfigFile();
  EXPECT_NE(config.find("MiniSizeAtExit=1"), std::string::npos) << config;
  EXPECT_NE(config.find("FirstRun=0"), std::string::npos) << config;
}

// The program's caption in a box's title bar as openbox draws it: a box
// with a short text shows as much of it as a wide box does, so no glyph of
// it gave way to "…".
TEST_F(WindowManagerTest, ANarrowMessageBoxShowsItsWholeCaption) {
  platform::gui::SetMessageBoxHandler({});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 15000));
  QProcess::execute("xdotool", {"mousemove", "0", "0"});  // no title-bar button under the pointer
  const auto shownInk = [&](const char* text, const char* shot) {
    int ink = -1;
    WhenABoxShows([&](QMessageBox* box) {
      // Framed, in front with the keyboard (as a new box is), drawn as the
      // window manager's active window (an inactive bar has other colours),
      // and drawn the same twice over.
      box->activateWindow();
      int last = -2;
      const bool settled = PumpUntil(
          [&] {
            if (QGuiApplication::focusWindow() != box->windowHandle() || !ActiveForTheWindowManager(box)) return false;
            const int now = TitleBarInk(box);
            const bool same = now > 0 && now == last;
            last = now;
            return same;
          },
          15000);
      const QRect outer = box->frameGeometry();
      EXPECT_TRUE(settled) << shot << ": focused " << (QGuiApplication::focusWindow() == box->windowHandle())
                           << ", active for the window manager " << ActiveForTheWindowManager(box)
                           << ", frame " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                           << outer.height() << ", inner top " << box->geometry().top() << ", ink " << last;
      if (settled) ink = last;
      EXPECT_TRUE(testing_support::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(outer),
                                                  QString::fromUtf8(shot)));
      box->button(QMessageBox::Ok)->click();
    });
    platform::gui::MessageBox(Frame(), Ansi(text), platform::gui::ApplicationTitle(), platform::gui::MB_OK);
    EXPECT_TRUE(boxShown) << shot;
    return ink;
  };
  const int narrow = shownInk("好", "wm-messagebox-narrow");
  const int wide = shownInk("今晚 22:00 至 23:00 系统维护，届时暂停下单，请提前处理待发运单。", "wm-messagebox-wide");
  ASSERT_GT(wide, 0) << "the wide box's title bar was drawn";
  EXPECT_NEAR(narrow, wide, wide / 50) << "the narrow box's title bar draws less of the caption";
}

// The wait window under openbox: an owned tool window that task bars, pagers
// and the window manager's lists leave out, as the window manager itself
// records it once it manages the window.
TEST_F(WindowManagerTest, TheWaitWindowIsAnOwnedPopUpNoTaskListShows) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(PumpUntil([this] { return FrameMaximisedInFront(); }, 15000));
  theApp.ShowWaitMessage(Ansi("正在导入订单，请稍候……"));
  QWidget* wait = theApp.m_dlgWait.GetWindow();
  ASSERT_NE(wait, nullptr);
  std::string properties;
  EXPECT_TRUE(PumpUntil(
      [&] {
        properties = XProperties(wait, {"WM_STATE", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR"});
        return properties.find("window state: Normal") != std::string::npos;
      },
      10000))
      << "openbox manages the wait window:\n" << properties;
  EXPECT_NE(properties.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << properties;
  EXPECT_NE(properties.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << properties;
  const std::string owner = "window id # 0x" + QString::number(Frame()->winId(), 16).toStdString();
  EXPECT_NE(properties.find(owner), std::string::npos) << "owned by the frame (" << owner << "):\n" << properties;
  // And the user sees it: the screen shows its picture where it stands.
  CPictureEx* picture = theApp.m_dlgWait.GetPicture();
  ASSERT_NE(picture, nullptr);
  const QRect at(picture->mapToGlobal(QPoint(0, 0)), picture->size());
  QImage onScreen;
  const bool shown = PumpUntil(
      [&] {
        onScreen = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        return onScreen.convertToFormat(QImage::Format_RGB32) == picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
      },
      10000);
  SaveScreen("wm-wait-window");
  EXPECT_TRUE(shown) << "the picture is not on the screen at " << at.x() << "," << at.y();
  theApp.m_dlgWait.PostMessage(platform::gui::WM_CLOSE);
  EXPECT_TRUE(PumpUntil([] { return !theApp.m_dlgWait.GetSafeHwnd(); }, 10000));
}

}  // namespace
}  // namespace apptest
