// What pages do inside a tab: titles, new windows, message boxes, script
// errors, right clicks; and pages and settings that misbehave.
#include <QMenu>
#include <QTest>
#include <QWebEngineView>

#include <filesystem>

#include "BrowserTestSupport.h"
#include "DocHostSite.h"
#include "Screenshots.h"

namespace browser_testing {
namespace {

using platform::gui::IDCANCEL;
using platform::gui::IDOK;
using platform::gui::MB_ICONEXCLAMATION;
using platform::gui::MB_ICONQUESTION;
using platform::gui::MB_OK;
using platform::gui::MB_OKCANCEL;

// The tab label follows the page title only while the page loads, and never
// takes a title with "http" in it (which is how the browser names a page
// that has no title).
TEST_F(BrowserTabsTest, TheTabLabelFollowsTheTitleOnlyWhileLoadingAndWithoutHttp) {
  ASSERT_NE(HomeTab(), nullptr);
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      {"/orders", "订单查询"},
      {"/script-title", "脚本标题"},
      {"/untitled", "页面加载中...."},
      {"/http-title", "页面加载中...."},
      {"/late-title", "早"},
  };
  for (const auto& c : cases) {
    CFVGroupView* view = NewTab();
    ASSERT_TRUE(Load(view, Url(c.path))) << c.path;
    if (std::string(c.path) == "/late-title") {
      ASSERT_TRUE(WaitForRequest("/event?late-title-set"));
    }
    PumpFor(200);  // any late title change has arrived
    EXPECT_EQ(view->GetDocument()->GetTitle(), Ansi(c.label)) << c.path;
    EXPECT_EQ(m_frame->LabelAt(m_frame->count() - 1), Ansi(c.label)) << c.path;
  }
}

TEST_F(BrowserTabsTest, AWindowAPageOpensBecomesANewTabThatLoadsIt) {
  CFVGroupView* home = HomeTab();
  ASSERT_NE(home, nullptr);
  for (const char* link : {"orders", "print"}) {
    const int before = m_frame->count();
    RunScript(home, (std::string("document.getElementById('") + link + "').click()").c_str());
    ASSERT_TRUE(WaitUntil([&] { return m_frame->count() == before + 1; })) << link;
    CFVGroupView* opened = m_frame->ViewAt(before);
    EXPECT_EQ(m_frame->ActiveView(), opened) << "the new tab is the active one";
    ASSERT_TRUE(WaitFirstLoad(opened)) << link;
    EXPECT_EQ(opened->GetApplication()->url().path().toStdString(), std::string("/") + link);
  }
  EXPECT_EQ(m_frame->LabelAt(1), Ansi("订单查询"));
  EXPECT_EQ(m_frame->LabelAt(2), Ansi("面单打印"));
  EXPECT_EQ(home->GetApplication()->url().path(), "/home") << "the old tab keeps its page";
  EXPECT_EQ(m_frame->newWindowRequests, 2);
  EXPECT_EQ(g_nOpenDocuments, 3);
}

TEST_F(BrowserTabsTest, APageThatOpensHundredsOfWindowsGetsABoundedNumberOfTabsAndTheClientStaysUsable) {
  CFVGroupView* first = HomeTab();
  ASSERT_NE(first, nullptr);
  first->Navigate2(Url("/many"));
  // Making fifty tabs takes a while on a loaded machine under the sanitizers.
  ASSERT_TRUE(testing_support::PumpUntil(
      [&] {
        for (const simhttp::Request& request : m_server.Requests())
          if (request.target.rfind("/event?opened=", 0) == 0) return true;
        return false;
      },
      90000))
      << "the page's script has run to its end";
  PumpFor(500);  // windows still being asked for have been refused
  EXPECT_EQ(m_frame->count(), kMaxBrowserTabs);
  EXPECT_EQ(g_nOpenDocuments, kMaxBrowserTabs);
  EXPECT_TRUE(Load(first, Url("/orders"))) << "the first tab still navigates";
  RunScript(first, "window.open('/import')");
  PumpFor(300);
  EXPECT_EQ(m_frame->count(), kMaxBrowserTabs) << "no tab beyond the bound";

  EXPECT_TRUE(first->OnCmdMsg(ID_PAGE_CLOSE_OTHERS));
  RunScript(first, "window.open('/print')");
  EXPECT_TRUE(WaitUntil([&] {
    for (int i = 0; i < m_frame->count(); ++i)
      if (m_frame->ViewAt(i)->GetApplication()->url().path() == "/print") return true;
    return false;
  })) << "below the bound a script opens windows again";
}

TEST_F(BrowserTabsTest, PageAlertsAndConfirmsGoThroughTheViewWithTheCaptionWpx) {
  for (const int answer : {IDOK, IDCANCEL}) {
    boxes.clear();
    boxAnswer = answer;
    CFVGroupView* view = g_nOpenDocuments == 0 ? HomeTab() : m_frame->ViewAt(0);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Load(view, Url("/dialogs")));
    const std::string reported = std::string("/event?confirm=") + (answer == IDOK ? "true" : "false");
    ASSERT_TRUE(WaitForRequest(reported)) << "the page's confirm yields the button's answer";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, Ansi("请注意"));
    EXPECT_EQ(boxes[0].caption, "wpx");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].text, Ansi("继续吗?"));
    EXPECT_EQ(boxes[1].caption, "wpx");
    EXPECT_EQ(boxes[1].type, MB_OKCANCEL | MB_ICONQUESTION);
  }
}

TEST_F(BrowserTabsTest, AMessageBoxWithACaptionOfItsOwnKeepsIt) {
  CFVGroupView* view = NewTab();
  boxAnswer = IDCANCEL;
  platform::gui::LRESULT result = 0;
  EXPECT_EQ(view->ShowMessage(nullptr, u"内容", u"自己的标题", MB_OKCANCEL, u"", 0, &result), S_OK);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, Ansi("自己的标题"));
  EXPECT_EQ(boxes[0].text, Ansi("内容"));
}

TEST_F(BrowserTabsTest, AScriptErrorRaisesNoDialogAndLaterScriptsRun) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Load(view, Url("/script-error")));
  EXPECT_TRUE(WaitForRequest("/event?after-error"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BrowserTabsTest, RightClicksNeverReachThePage) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Load(view, Url("/mouse")));
  QWidget* input = view->findChild<QWebEngineView*>()->focusProxy();
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(WaitPainted(view, QPoint(50, 50), QColor(0xcc, 0xdd, 0xee)));
  const QPoint inside(100, 100);
  QTest::mouseClick(input, Qt::RightButton, {}, inside);
  QTest::mouseDClick(input, Qt::RightButton, {}, inside);
  QTest::mouseClick(input, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(WaitForRequest("/event?mousedown=0")) << "the left click arrives";
  PumpFor(300);
  EXPECT_EQ(Requests("/event?mousedown=2"), 0u);
  EXPECT_EQ(Requests("/event?dblclick=2"), 0u);
  EXPECT_EQ(Requests("/event?contextmenu"), 0u);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no context menu";
}

// Counts the menus shown anywhere in the application: a menu that a busy
// machine shows and closes again between two looks still counts.
class MenuShowCounter : public QObject {
 public:
  explicit MenuShowCounter(QObject* keyTarget = nullptr) : m_keyTarget(keyTarget) { qApp->installEventFilter(this); }
  ~MenuShowCounter() override { qApp->removeEventFilter(this); }
  int shown = 0;
  int keys = 0;  // key presses that reached the key target

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) ++shown;
    if (event->type() == QEvent::KeyPress && watched == m_keyTarget) ++keys;
    return false;
  }

 private:
  QObject* m_keyTarget;
};

// The keys the browser control answers itself: F5 reloads; the menu key and
// Shift+F10 open the browser's own context menu.
TEST_F(BrowserTabsTest, F5ReloadsAndTheKeyboardOpensTheContextMenu) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  const struct {
    const char* label;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"menu key", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
  size_t menus = 0;
  for (const auto& k : keys) {
    SCOPED_TRACE(k.label);
    ASSERT_TRUE(Load(view, Url("/mouse")));
    ASSERT_TRUE(WaitPainted(view, QPoint(50, 50), QColor(0xcc, 0xdd, 0xee)));
    QWidget* input = view->findChild<QWebEngineView*>()->focusProxy();
    ASSERT_NE(input, nullptr);
    input->activateWindow();
    input->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return input->hasFocus(); }));

    // The reloaded document must be complete before the menu key: the old
    // one looks the same, and a key that reaches it as it unloads opens the
    // menu while its page's request is cancelled.
    const size_t loads = Requests("/mouse");
    EXPECT_TRUE(LoadsAfter(view, [&] { QTest::keyClick(input, Qt::Key_F5); })) << "F5 reloads the page";
    EXPECT_EQ(Requests("/mouse"), loads + 1) << "the reload asked the server";
    ASSERT_TRUE(WaitPainted(view, QPoint(50, 50), QColor(0xcc, 0xdd, 0xee)));

    // Through the window, as the window system delivers keys. A key that
    // arrives while the renderer is still taking the focus is lost, so it is
    // pressed again, a bounded number of times, each given a few seconds to
    // reach the page of a busy machine.
    ++menus;
    MenuShowCounter menusShown(input);
    bool seen = false;
    for (int attempt = 0; attempt < 10 && !seen; ++attempt) {
      input->setFocus();
      QTest::keyClick(input->window()->windowHandle(), k.key, k.modifiers);
      seen = testing_support::PumpUntil([&] { return Requests("/event?contextmenu") >= menus; }, 3000);
    }
    EXPECT_TRUE(seen) << "the page sees the keyboard's context menu; keys that reached the control: "
                      << menusShown.keys << ", menus shown: " << menusShown.shown << ", focus on the control: "
                      << input->hasFocus() << ", active window: " << input->isActiveWindow();
    EXPECT_TRUE(WaitUntil([&] { return menusShown.shown > 0; })) << "the browser shows its own menu";
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
  }
}

enum class BadHome { Empty, Unreachable };

class BadHomeTest : public BrowserTabsTest, public ::testing::WithParamInterface<BadHome> {};

TEST_P(BadHomeTest, LeavesAUsableFirstTab) {
  OptionTestingResetProcessState();  // no home link
  if (GetParam() == BadHome::Unreachable) {
    simhttp::Server gone;
    ASSERT_TRUE(gone.Start());
    SetHome(gone.BaseUrl() + "/home", "S123");
    gone.Stop();
  }
  CFVGroupView* view = NewTab();
  if (GetParam() == BadHome::Unreachable) {
    ASSERT_TRUE(WaitFirstLoad(view));
  } else {
    // Without a link the home address is no web page: nothing loads.
    EXPECT_EQ(view->GetApplication()->url(), QUrl());
  }
  EXPECT_EQ(m_frame->count(), 1);
  ASSERT_TRUE(Load(view, Url("/orders")));
  EXPECT_TRUE(WaitUntil([&] { return m_frame->LabelAt(0) == Ansi("订单查询"); }));
}

INSTANTIATE_TEST_SUITE_P(EmptyOrUnreachable, BadHomeTest, ::testing::Values(BadHome::Empty, BadHome::Unreachable),
                         [](const ::testing::TestParamInfo<BadHome>& info) {
                           return info.param == BadHome::Empty ? "Empty" : "Unreachable";
                         });

TEST_F(BrowserTabsTest, AMegabyteTitleLeavesAUsableTab) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Load(view, Url("/big-title")));
  const std::string title = view->GetDocument()->GetTitle();
  EXPECT_FALSE(title.empty());
  EXPECT_LE(title.size(), 4096u) << "the engine cuts titles at 4096 characters";
  EXPECT_EQ(title.find_first_not_of('x'), std::string::npos);
  ASSERT_TRUE(Load(view, Url("/orders")));
  EXPECT_TRUE(WaitUntil([&] { return m_frame->LabelAt(0) == Ansi("订单查询"); }));
}

TEST_F(BrowserTabsTest, ScreenshotOfATabWithThePortalHomePage) {
  CFVGroupView* view = HomeTab();
  ASSERT_NE(view, nullptr);
  RunScript(view, "document.getElementById('orders').click()");
  ASSERT_TRUE(WaitUntil([&] { return m_frame->count() == 2; }));
  ASSERT_TRUE(WaitFirstLoad(m_frame->ViewAt(1)));
  m_frame->setCurrentIndex(0);
  QImage shot;
  ASSERT_TRUE(WaitPainted(view, QPoint(600, 20), QColor(0x1f, 0x5f, 0xa8), &shot)) << "the page header shows";
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("browser-tab")));
}

}  // namespace
}  // namespace browser_testing
