// Pictures of what a signed-in user sees, saved for a person to look at:
// the main window with the home page, and the tab menu's window after a
// second tab was opened.
#include <QDir>

#include "AppTestSupport.h"
#include "Screenshots.h"

namespace apptest {
namespace {

using ScreenshotTest = ClientTest;

TEST_F(ScreenshotTest, SavesTheSignedInMainWindowWithItsHomePage) {
  ASSERT_TRUE(StartAtHome());
  CFVGroupView* view = Frame()->GetActiveView();
  // The home page's header bar is painted once this pixel is its blue.
  QImage shot;
  const bool painted = PumpUntil(
      [&] {
        shot = Frame()->grab().toImage();
        return shot.pixelColor(view->mapTo(Frame(), QPoint(300, 20))) == QColor(0x1f, 0x5f, 0xa8);
      },
      20000);
  EXPECT_TRUE(painted) << "the page never showed in the window";
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("app-main-window")));
}

}  // namespace
}  // namespace apptest
