// The session keep-alive against the simulator, and a keep-alive service
// that never answers.
#include "AppTestSupport.h"

namespace apptest {
namespace {

using KeepAliveTest = ClientTest;

void RefreshTick(CMainFrame* frame) {
  platform::gui::SendMessage(frame, platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
}

TEST_F(KeepAliveTest, PostsTheSessionIdToTheSessionAddress) {
  ASSERT_TRUE(Start());
  RefreshTick(Frame());
  ASSERT_TRUE(PumpUntil([this] { return RequestsTo("/session/keepalive").size() == 1; }));
  const auto request = RequestsTo("/session/keepalive")[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "sid=" + COptionCtrl::GetOptionData().GetSessionId() + "&act=refresh&datatype=xml");
  EXPECT_TRUE(PumpUntil([this] { return Frame()->GetKeepAlive().Completed() == 1; }));
}

TEST_F(KeepAliveTest, ASilentServiceNeitherFreezesTheWindowNorPilesUpRequests) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(sim->Script("/session/keepalive", "silent"));
  RefreshTick(Frame());
  ASSERT_TRUE(PumpUntil([this] { return RequestsTo("/session/keepalive").size() == 1; }));
  // The GUI thread runs on while the request hangs.
  bool ticked = false;
  QTimer::singleShot(50, [&] { ticked = true; });
  EXPECT_TRUE(PumpUntil([&] { return ticked; }, 1000));
  RefreshTick(Frame());  // one still out: skipped
  EXPECT_TRUE(Frame()->isEnabled());
  // The HTTP library gives up after its stall limit (2 s here).
  ASSERT_TRUE(PumpUntil([this] { return Frame()->GetKeepAlive().Completed() == 1; }, 15000));
  EXPECT_EQ(RequestsTo("/session/keepalive").size(), 1u);
  RefreshTick(Frame());
  EXPECT_TRUE(PumpUntil([this] { return RequestsTo("/session/keepalive").size() == 2; }));
}

}  // namespace
}  // namespace apptest
