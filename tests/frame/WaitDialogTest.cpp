// The wait window: one at a time, shown from any thread, closed by a posted
// WM_CLOSE, Esc or Enter; a see-through window only its picture draws in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "PictureEx.h"
#include "PumpEvents.h"
#include "WaitDialog.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogUnits.h"
#include "Screenshots.h"

namespace {

using testing_support::PumpUntil;

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

class WaitDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    dialog.PostMessage(platform::gui::WM_CLOSE);
    PumpUntil([&] { return !dialog.GetSafeHwnd(); });
    PumpUntil([] { return WaitWindows() == 0; });
  }
  static int WaitWindows() {
    // Closed windows are deleted once the event loop gets to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<QDialog*>(widget) != nullptr;
    return count;
  }
  CWaitDialog dialog;
};

TEST_F(WaitDialogTest, ShowWaitMessageShowsTheTemplateCentredWithTheText) {
  ShowWaitMessage(dialog, Ansi("开始下载"));
  ASSERT_NE(dialog.GetSafeHwnd(), nullptr);
  QWidget* window = dialog.GetWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialog.GetWindowText(), Ansi("开始下载"));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint) << "no title bar, no border";

  const platform::gui::DialogBaseUnits base = platform::gui::GetDialogBaseUnits(platform::gui::DialogFont(8));
  EXPECT_EQ(window->size(), platform::gui::MapDialogSize({250, 106}, base));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 2);

  auto* message = platform::gui::GetDlgItemAs<QLabel>(window, CWaitDialog::IDC_WAIT_MESSAGE);
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->isVisible()) << "the message control stays hidden";
  QWidget* picture = platform::gui::GetDlgItem(window, CWaitDialog::IDC_WAIT_PICTURE);
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->isVisible());
  // The picture control stays where the template puts it and takes the
  // size of GIF 355, which it plays.
  const QRect place = platform::gui::MapDialogRect({103, 13, 38, 21}, base);
  EXPECT_EQ(picture->geometry(), QRect(place.topLeft(), QSize(112, 40)));
  ASSERT_NE(dialog.GetPicture(), nullptr);
  EXPECT_EQ(dialog.GetPicture(), picture);
  EXPECT_TRUE(dialog.GetPicture()->IsPlaying());
  // On a desktop without a compositor only the picture shows.
  EXPECT_EQ(window->mask(), QRegion(picture->geometry()));
}

// Each showing plays the picture from its first frame; a close stops it.
TEST_F(WaitDialogTest, EachShowingPlaysThePictureFromItsFirstFrame) {
  for (int showing = 0; showing < 2; ++showing) {
    ShowWaitMessage(dialog, "busy");
    QPointer<CPictureEx> picture = dialog.GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_LE(picture->GetCurrentFrame(), 1u) << showing;
    EXPECT_TRUE(PumpUntil([&] { return picture->GetCurrentFrame() >= 2; })) << showing;
    dialog.PostMessage(platform::gui::WM_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.GetSafeHwnd(); }));
    EXPECT_TRUE(!picture || !picture->IsPlaying()) << "the window's end stops the thread";
    PumpUntil([] { return WaitWindows() == 0; });
  }
}

TEST_F(WaitDialogTest, ASecondShowingKeepsTheOneWindowAndSetsItsText) {
  ShowWaitMessage(dialog, Ansi("数据解析中"));
  const void* first = dialog.GetSafeHwnd();
  ShowWaitMessage(dialog, Ansi("数据上传中"));
  EXPECT_EQ(dialog.GetSafeHwnd(), first);
  EXPECT_EQ(dialog.GetWindowText(), Ansi("数据上传中"));
  EXPECT_EQ(WaitWindows(), 1);
}

// WM_CLOSE posted from anywhere, Esc and Enter all end the window; the next
// showing makes a new one.
TEST_F(WaitDialogTest, ClosingEndsTheWindowAndTheNextShowingMakesANewOne) {
  const struct {
    const char* how;
    std::function<void(QWidget*)> close;
  } closings[] = {
      {"WM_CLOSE", [&](QWidget*) { EXPECT_TRUE(dialog.PostMessage(platform::gui::WM_CLOSE)); }},
      {"Esc", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); }},
      {"Enter", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); }},
  };
  for (const auto& closing : closings) {
    ShowWaitMessage(dialog, Ansi("正在检测更新，请稍候。"));
    QWidget* window = dialog.GetWindow();
    ASSERT_NE(window, nullptr) << closing.how;
    closing.close(window);
    EXPECT_TRUE(PumpUntil([&] { return !dialog.GetSafeHwnd(); })) << closing.how;
    EXPECT_TRUE(PumpUntil([] { return WaitWindows() == 0; })) << closing.how << ": the window is gone";
  }
}

TEST_F(WaitDialogTest, ACloseWithoutAWindowDoesNothing) {
  EXPECT_FALSE(dialog.PostMessage(platform::gui::WM_CLOSE));
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_EQ(WaitWindows(), 0);
}

// Workers show the dialog together: each returns once the window exists,
// and there is one window. A worker closes it.
TEST_F(WaitDialogTest, WorkersShowOneWindowAndEachWaitsForIt) {
  constexpr int kWorkers = 6;
  std::atomic<int> returnedWithWindow{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&] {
      ShowWaitMessage(dialog, "busy");
      if (dialog.GetSafeHwnd()) ++returnedWithWindow;
      ++finished;
    });
  }
  EXPECT_TRUE(PumpUntil([&] { return finished == kWorkers; }));
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(returnedWithWindow, kWorkers);
  EXPECT_EQ(WaitWindows(), 1);

  std::atomic<bool> posted{false};
  std::thread closer([&] { posted = dialog.PostMessage(platform::gui::WM_CLOSE) != FALSE; });
  closer.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(PumpUntil([&] { return !dialog.GetSafeHwnd(); }));
}

// The dialog paints nothing itself: where no control draws, the window is
// see-through.
TEST_F(WaitDialogTest, TheWindowPaintsNoBackground) {
  ShowWaitMessage(dialog, "busy");
  QWidget* window = dialog.GetWindow();
  const QImage image = window->grab().toImage();
  for (const QPoint point : {QPoint(2, 2), QPoint(window->width() / 2, window->height() - 4),
                             QPoint(window->width() - 3, window->height() / 2)}) {
    EXPECT_EQ(image.pixelColor(point).alpha(), 0) << point.x() << "," << point.y();
  }

  // What a user sees: the window over what lies behind it. The dashed red
  // lines are not the window's: they mark its bounds and its picture's place.
  QImage shot(window->size() + QSize(40, 40), image.format());
  QPainter painter(&shot);
  for (int y = 0; y < shot.height(); y += 10) {
    for (int x = 0; x < shot.width(); x += 10)
      painter.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(0xe8, 0xe8, 0xe8) : QColor(0xc8, 0xc8, 0xc8));
  }
  painter.drawImage(20, 20, image);
  painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
  painter.drawRect(QRect(QPoint(20, 20), window->size()).adjusted(-1, -1, 0, 0));
  const QRect picture = platform::gui::GetDlgItem(window, CWaitDialog::IDC_WAIT_PICTURE)->geometry();
  painter.drawRect(picture.translated(20, 20).adjusted(-1, -1, 0, 0));
  painter.end();
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("wait-dialog")));
}

}  // namespace
