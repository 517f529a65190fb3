// A second start's hand-over, as the running instance answers it: the main
// frame comes back from minimised or from the tray, and while the program is
// locked the unlock dialog comes forward, never the frame behind it. The
// asking side runs on a thread of its own, as it would in another process.
#include "AppTestSupport.h"

namespace apptest {
namespace {

class SecondStartTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    theApp.SetInstanceShownHook([this](QWidget* window) { raised.push_back(window); });
  }
  void TearDown() override {
    theApp.SetInstanceShownHook({});
    ClientTest::TearDown();
  }
  std::vector<QWidget*> raised;
};

TEST_F(SecondStartTest, NoInstanceRunsBeforeStartUp) {
  EXPECT_FALSE(platform::gui::AskRunningInstanceToShow(LoadStringResource(IDS_PRODUCT_TITLE)));
}

TEST_F(SecondStartTest, TheFrameComesBackFromMinimisedOrFromTheTray) {
  COptionCtrl().EnableMiniSizeAtExit(1);
  ASSERT_TRUE(Start());
  const struct {
    const char* name;
    std::function<void(CMainFrame*)> away;
  } cases[] = {
      {"minimised", [](CMainFrame* frame) { frame->ShowWindow(SW_MINIMIZE); }},
      {"in the tray", [](CMainFrame* frame) { frame->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    raised.clear();
    c.away(Frame());
    EXPECT_TRUE(SecondStart());
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], Frame());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_FALSE(Frame()->isMinimized());
    EXPECT_TRUE(Frame()->isMaximized());
  }
}

TEST_F(SecondStartTest, WhileLockedTheUnlockDialogComesForward) {
  ASSERT_TRUE(Start());
  bool askedWhileLocked = false;
  onLoginDialog = [&](CLoginDlg& dialog) {
    askedWhileLocked = SecondStart();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0], &dialog);
    EXPECT_FALSE(Frame()->isVisible());
  };
  Frame()->OnCommand(ID_APP_LOCK);
  EXPECT_TRUE(askedWhileLocked);
}

// Once the frame has gone the program is ending: a new start waits for
// this process to end instead of running beside it, and ends itself when
// the process is still there at its bound. (Another process sees the end:
// ProgramRunTest.)
TEST_F(SecondStartTest, AfterTheFrameHasGoneANewStartWaitsForTheProcessToEnd) {
  ASSERT_TRUE(Start());
  Frame()->OnCommand(ID_APP_QUIT);
  EXPECT_TRUE(SecondStart(std::chrono::milliseconds(500)));
  Exit();
  EXPECT_TRUE(SecondStart(std::chrono::milliseconds(500)));
  EXPECT_TRUE(raised.empty());
}

}  // namespace
}  // namespace apptest
