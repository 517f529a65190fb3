// Tabs coming and going: the first tab goes home, the document count, the
// last tab that goes home instead of closing, the tab menu's commands.
#include "BrowserTestSupport.h"

namespace browser_testing {
namespace {

using platform::gui::CCmdUI;

const char kHome[] = "/home?act=direct&sid=S123";

TEST_F(BrowserTabsTest, TheFirstTabOpensTheHomePageWithTheSessionIdAndTakesItsTitle) {
  CFVGroupView* first = NewTab();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m_frame->LabelAt(0), Ansi("页面加载中....")) << "the label before the page has its title";
  EXPECT_EQ(g_bFirstView, 0);
  ASSERT_TRUE(WaitFirstLoad(first));
  EXPECT_EQ(Requests(kHome), 1u);
  EXPECT_TRUE(WaitUntil([&] { return m_frame->LabelAt(0) == Ansi("门户首页"); }));
  EXPECT_EQ(first->GetDocument()->GetTitle(), Ansi("门户首页"));

  CFVGroupView* second = NewTab();
  EXPECT_EQ(m_frame->count(), 2);
  EXPECT_EQ(m_frame->LabelAt(1), Ansi("页面加载中...."));
  EXPECT_TRUE(second->GetApplication()->url().isEmpty()) << "later tabs wait for a navigation";
  EXPECT_EQ(second->GetHtmlDocument2(), nullptr);
  PumpFor(300);
  EXPECT_EQ(Requests(kHome), 1u);
  EXPECT_EQ(g_nOpenDocuments, 2);
}

TEST_F(BrowserTabsTest, TheHomeUrlJoinsTheLinkAndTheSessionIdAsTheyAre) {
  const struct {
    const char* session;
    const char* url;
  } cases[] = {
      {"S123", "http://portal/fv/home.php?act=direct&sid=S123"},
      {"", "http://portal/fv/home.php?act=direct&sid="},
      {"a b&c", "http://portal/fv/home.php?act=direct&sid=a b&c"},
  };
  for (const auto& c : cases) {
    SetHome("http://portal/fv/home.php", c.session);
    EXPECT_EQ(CFVGroupView::GetHomeUrl(), c.url) << c.session;
  }
}

TEST_F(BrowserTabsTest, AnEmptySessionIdIsSentAsAnEmptySid) {
  SetHome(Url("/home"), "");
  ASSERT_NE(HomeTab(), nullptr);
  EXPECT_EQ(Requests("/home?act=direct&sid="), 1u);
}

// Closing the only tab, by its close command, by close-all or by its page
// closing its own window: it stays and loads the home page again.
TEST_F(BrowserTabsTest, TheLastTabGoesHomeInsteadOfClosing) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  const struct {
    const char* how;
    unsigned command;
  } closings[] = {{"close", ID_FILE_CLOSE}, {"close all", ID_PAGE_CLOSE_ALL}};
  size_t homeLoads = 1;
  for (const auto& closing : closings) {
    ASSERT_TRUE(Load(view, Url("/orders")));
    EXPECT_TRUE(LoadsAfter(view, [&] { EXPECT_TRUE(view->OnCmdMsg(closing.command)) << closing.how; }));
    EXPECT_EQ(Requests(kHome), ++homeLoads) << closing.how;
    EXPECT_EQ(m_frame->count(), 1) << closing.how;
    EXPECT_EQ(m_frame->ViewAt(0), view) << closing.how;
    EXPECT_EQ(g_nOpenDocuments, 1) << closing.how;
    EXPECT_EQ(m_docManager.GetOpenDocumentCount(), 1) << closing.how;
  }
}

TEST_F(BrowserTabsTest, APageThatClosesItsOwnWindowClosesItsTabOrSendsTheLastTabHome) {
  CFVGroupView* home = HomeTab();
  ASSERT_NE(home, nullptr);
  // A window the page opened may close itself.
  RunScript(home, "window.open('/orders')");
  ASSERT_TRUE(WaitUntil([&] { return m_frame->count() == 2; }));
  CFVGroupView* opened = m_frame->ViewAt(1);
  ASSERT_TRUE(WaitFirstLoad(opened));
  RunScript(opened, "window.close()");
  EXPECT_TRUE(WaitUntil([&] { return m_frame->count() == 1; })) << "a tab that is not the last closes";
  EXPECT_EQ(g_nOpenDocuments, 1);

  RunScript(home, "window.open('/orders')");
  ASSERT_TRUE(WaitUntil([&] { return m_frame->count() == 2; }));
  CFVGroupView* last = m_frame->ViewAt(1);
  ASSERT_TRUE(WaitFirstLoad(last));
  EXPECT_TRUE(home->OnCmdMsg(ID_FILE_CLOSE));
  ASSERT_EQ(m_frame->count(), 1);
  EXPECT_TRUE(LoadsAfter(last, [&] { RunScript(last, "window.close()"); }));
  EXPECT_EQ(Requests(kHome), 2u) << "the last tab goes home";
  EXPECT_EQ(m_frame->count(), 1);
  EXPECT_EQ(m_frame->ViewAt(0), last);
  EXPECT_EQ(g_nOpenDocuments, 1);
  EXPECT_TRUE(WaitUntil([&] { return m_frame->LabelAt(0) == Ansi("门户首页"); }));
}

class ThreeTabsTest : public BrowserTabsTest {
 protected:
  void SetUp() override {
    BrowserTabsTest::SetUp();
    for (const char* path : {"/orders", "/import", "/print"}) {
      CFVGroupView* view = views.empty() ? HomeTab() : NewTab();
      ASSERT_NE(view, nullptr);
      ASSERT_TRUE(Load(view, Url(path)));
      views.push_back(view);
    }
    ASSERT_EQ(m_frame->count(), 3);
  }
  std::vector<CFVGroupView*> views;
};

TEST_F(ThreeTabsTest, CloseOthersKeepsOnlyTheTabWhoseMenuWasUsed) {
  EXPECT_TRUE(views[1]->OnCmdMsg(ID_PAGE_CLOSE_OTHERS));
  ASSERT_EQ(m_frame->count(), 1);
  EXPECT_EQ(m_frame->ViewAt(0), views[1]);
  EXPECT_EQ(g_nOpenDocuments, 1);
  EXPECT_EQ(Requests(kHome), 1u) << "the kept tab keeps its page";
  EXPECT_EQ(views[1]->GetApplication()->url().path(), "/import");
}

TEST_F(ThreeTabsTest, CloseAllClosesOldestFirstAndTheNewestTabGoesHome) {
  EXPECT_TRUE(LoadsAfter(views[2], [&] { EXPECT_TRUE(views[0]->OnCmdMsg(ID_PAGE_CLOSE_ALL)); }));
  ASSERT_EQ(m_frame->count(), 1);
  EXPECT_EQ(m_frame->ViewAt(0), views[2]);
  EXPECT_EQ(g_nOpenDocuments, 1);
  EXPECT_EQ(Requests(kHome), 2u);
}

TEST_F(ThreeTabsTest, ClosingOneTabLeavesTheOthers) {
  EXPECT_TRUE(views[1]->OnCmdMsg(ID_FILE_CLOSE));
  ASSERT_EQ(m_frame->count(), 2);
  EXPECT_EQ(m_frame->ViewAt(0), views[0]);
  EXPECT_EQ(m_frame->ViewAt(1), views[2]);
  EXPECT_EQ(g_nOpenDocuments, 2);
}

TEST_F(BrowserTabsTest, CloseOthersAndCloseAllNeedTwoTabsWhileRefreshIsAlwaysOn) {
  CFVGroupView* view = NewTab();
  const struct {
    unsigned command;
    bool decided;
    bool enabledWithOneTab;
    bool enabledWithTwoTabs;
  } commands[] = {
      {ID_PAGE_CLOSE_OTHERS, true, false, true},
      {ID_PAGE_CLOSE_ALL, true, false, true},
      {ID_PAGE_REFRESH, false, true, true},
  };
  for (const int tabs : {1, 2}) {
    if (tabs == 2) NewTab();
    for (const auto& c : commands) {
      CCmdUI state(c.command);
      EXPECT_EQ(view->OnUpdateCmdUI(&state) != FALSE, c.decided) << c.command;
      EXPECT_EQ(state.m_bEnabled, tabs == 1 ? c.enabledWithOneTab : c.enabledWithTwoTabs)
          << c.command << " with " << tabs << " tabs";
    }
  }
}

TEST_F(BrowserTabsTest, RefreshLoadsThePageAgain) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Load(view, Url("/orders")));
  EXPECT_TRUE(LoadsAfter(view, [&] { EXPECT_TRUE(view->OnCmdMsg(ID_PAGE_REFRESH)); }));
  EXPECT_EQ(Requests("/orders"), 2u);
}

TEST_F(BrowserTabsTest, Navigate2PostsItsDataAndGetsWithout) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(LoadsAfter(view, [&] { view->Navigate2(Url("/form?sid=S123"), "data=%7B%22a%22%3A1%7D"); }));
  ASSERT_TRUE(Load(view, Url("/form?plain")));
  std::map<std::string, simhttp::Request> seen;
  for (const simhttp::Request& request : m_server.Requests()) seen[request.target] = request;
  EXPECT_EQ(seen["/form?sid=S123"].method, "POST");
  EXPECT_EQ(seen["/form?sid=S123"].body, "data=%7B%22a%22%3A1%7D");
  EXPECT_EQ(seen["/form?plain"].method, "GET");
  EXPECT_TRUE(seen["/form?plain"].body.empty());
}

// The view's timer 1 moves the progress of status pane 2; nothing in the
// program starts it.
TEST_F(BrowserTabsTest, ViewTimerOneStepsTheStatusPaneProgress) {
  CFVGroupView* view = NewTab();
  view->SetTimer(1, 10);
  ASSERT_TRUE(WaitUntil([&] { return m_frame->progress.size() >= 3; }));
  view->KillTimer(1);
  const std::vector<std::pair<int, long>> first(m_frame->progress.begin(), m_frame->progress.begin() + 3);
  EXPECT_EQ(first, (std::vector<std::pair<int, long>>{{2, 10}, {2, 20}, {2, 30}}));
}

}  // namespace
}  // namespace browser_testing
