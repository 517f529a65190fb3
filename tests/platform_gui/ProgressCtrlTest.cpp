#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "PumpEvents.h"
#include "platform/gui/ProgressCtrl.h"

namespace {

using namespace platform::gui;
using testing_support::PumpUntil;

TEST(ProgressCtrl, PositionsAreClampedIntoTheRangeAndAnswerThePreviousOne) {
  CProgressCtrl bar;
  EXPECT_EQ(bar.GetPos(), 0);
  EXPECT_FALSE(bar.isTextVisible());
  bar.SetRange(0, 100);
  EXPECT_EQ(bar.SetPos(40), 0);
  EXPECT_EQ(bar.SetPos(250), 40);
  EXPECT_EQ(bar.GetPos(), 100);
  EXPECT_EQ(bar.SetPos(-3), 100);
  EXPECT_EQ(bar.GetPos(), 0);
}

TEST(ProgressCtrl, MessagesSetRangePositionAndBarColour) {
  CProgressCtrl bar;
  EXPECT_EQ(bar.WindowProc(PBM_SETRANGE, 0, (200 << 16) | 10), (100 << 16) | 0) << "answers the old range";
  EXPECT_EQ(bar.minimum(), 10);
  EXPECT_EQ(bar.maximum(), 200);
  bar.WindowProc(PBM_SETPOS, 150, 0);
  EXPECT_EQ(bar.GetPos(), 150);
  EXPECT_EQ(bar.WindowProc(PBM_SETBARCOLOR, 0, RGB(251, 210, 4)), static_cast<LRESULT>(CLR_DEFAULT));
  EXPECT_EQ(bar.palette().color(QPalette::Highlight), QColor(251, 210, 4));
  EXPECT_EQ(bar.WindowProc(WM_CLOSE, 0, 0), 0) << "other messages are not the bar's";
}

// The update worker moves the bar from its own thread; the bar changes on the
// GUI thread before the worker's send returns.
TEST(ProgressCtrl, AWorkerMovesTheBarThroughSendMessage) {
  CProgressCtrl bar;
  std::atomic<bool> done{false};
  std::atomic<LRESULT> previous{-1};
  std::thread worker([&] {
    SendMessage(&bar, PBM_SETPOS, 30);
    previous = SendMessage(&bar, PBM_SETPOS, 75);
    done = true;
  });
  PumpUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(previous, 30);
  EXPECT_EQ(bar.GetPos(), 75);
}

}  // namespace
