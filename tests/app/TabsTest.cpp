// The frame's tabs with the simulator's portal: links that open new windows,
// the tab menu's commands and states, the last tab that goes home, tabs
// opened by address and title, and the print result handed to the page.
#include <QKeySequence>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QWebEnginePage>

#include <map>

#include "AppTestSupport.h"
#include "Screenshots.h"
#include "BrowserIds.h"
#include "PrintResultSeam.h"

namespace apptest {
namespace {

class TabsTest : public ClientTest {
 protected:
  // Clicks the home page's first link (target "_blank").
  bool OpenOrdersFromHome() {
    Frame()->GetActiveView()->GetApplication()->runJavaScript(
        QStringLiteral("document.querySelector('a[href=\"/portal/orders\"]').click();"));
    return PumpUntil([this] { return Tabs()->count() == 2 && TabLabel(1) == Ansi("订单查询"); }, 20000);
  }
};

TEST_F(TabsTest, AHomePageLinkOpensANewActiveTab) {
  ASSERT_TRUE(StartAtHome());
  ASSERT_TRUE(OpenOrdersFromHome());
  EXPECT_EQ(Tabs()->currentIndex(), 1);
  EXPECT_EQ(RequestsTo("/portal/orders").size(), 1u);
  EXPECT_EQ(g_nOpenDocuments, 2);
}

TEST_F(TabsTest, TheTabMenuClosesTabsAndTheLastOneGoesHome) {
  ASSERT_TRUE(StartAtHome());
  EXPECT_TRUE(Frame()->IsCommandEnabled(ID_FILE_CLOSE));
  EXPECT_FALSE(Frame()->IsCommandEnabled(ID_PAGE_CLOSE_OTHERS));
  EXPECT_FALSE(Frame()->IsCommandEnabled(ID_PAGE_CLOSE_ALL));
  EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PAGE_REFRESH));
  ASSERT_TRUE(OpenOrdersFromHome());
  EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PAGE_CLOSE_OTHERS));
  EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PAGE_CLOSE_ALL));

  // The close button sits on the active tab only.
  QTabBar* bar = Tabs()->tabBar();
  for (int i = 0; i < bar->count(); ++i) {
    QWidget* button = bar->tabButton(i, QTabBar::RightSide);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->isVisibleTo(bar), i == bar->currentIndex()) << i;
  }

  Frame()->OnCommand(ID_FILE_CLOSE);
  ASSERT_TRUE(PumpUntil([this] { return Tabs()->count() == 1; }));
  EXPECT_EQ(TabLabel(0), Ansi("寄件门户"));

  // The last tab stays and loads the home page again.
  Frame()->OnCommand(ID_FILE_CLOSE);
  ASSERT_TRUE(PumpUntil([this] { return RequestsTo("/portal/home").size() == 2; }));
  EXPECT_EQ(Tabs()->count(), 1);
  EXPECT_EQ(g_nOpenDocuments, 1);
}

TEST_F(TabsTest, RefreshLoadsThePageAgain) {
  ASSERT_TRUE(StartAtHome());
  Frame()->OnCommand(ID_PAGE_REFRESH);
  EXPECT_TRUE(PumpUntil([this] { return RequestsTo("/portal/home").size() == 2; }));
}

TEST_F(TabsTest, OpenUrlInTabReusesATabByTitleUnlessForced) {
  ASSERT_TRUE(StartAtHome());
  const CString url = sim->BaseUrl() + "/portal/print";
  const CString title = Ansi("面单打印");
  EXPECT_EQ(Frame()->FindTabByTitle(Ansi("寄件门户")), 0);
  EXPECT_EQ(Frame()->FindTabByTitle(title), -1);

  Frame()->OpenUrlInTab(url, title, "", FALSE);
  ASSERT_TRUE(PumpUntil([&] { return Frame()->FindTabByTitle(title) == 1; }));
  EXPECT_EQ(RequestsTo("/portal/print").size(), 1u);

  Tabs()->setCurrentIndex(0);
  Frame()->OpenUrlInTab(url, title, "", FALSE);  // only activated
  EXPECT_EQ(Tabs()->currentIndex(), 1);
  EXPECT_EQ(Tabs()->count(), 2);
  PumpFor(300);
  EXPECT_EQ(RequestsTo("/portal/print").size(), 1u);

  Frame()->OpenUrlInTab(url, title, "order=1", TRUE);  // loaded again, as a POST
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/portal/print").size() == 2; }));
  EXPECT_EQ(RequestsTo("/portal/print")[1].method, "POST");
  EXPECT_EQ(RequestsTo("/portal/print")[1].body, "order=1");
}

// A page titled with a long address holding '&': its tab is cut to a
// bounded width, shows every '&' as itself and no underlined letter, and
// keeps the whole title in its tooltip; the home tab keeps its whole
// caption, and the tab is still found by its title.
TEST_F(TabsTest, LongAddressesAndAmpersandsInCaptionsAreCutAndShownAsThemselves) {
  ASSERT_TRUE(StartAtHome());
  const std::map<std::string, std::string> html = {{"content_type", "text/html; charset=utf-8"}};
  const std::string address = "portal.example.com/query?from=news&kind=" + std::string(300, 'x') + "&end=1";
  std::string escaped = address;
  for (std::size_t at = 0; (at = escaped.find('&', at)) != std::string::npos; at += 5) escaped.replace(at, 1, "&amp;");
  ASSERT_TRUE(sim->Script("/portal/address-title", "reply",
                          "<html><head><title>" + escaped + "</title></head><body>a</body></html>", html));
  ASSERT_TRUE(sim->Script("/portal/titled", "reply", "<html><head><title>运费&amp;时效</title></head><body>t</body></html>",
                          html));
  const struct {
    std::string url;
    QString expectedTitle;
  } cases[] = {
      {sim->BaseUrl() + "/portal/address-title", QString::fromStdString(address)},
      {sim->BaseUrl() + "/portal/titled", QString::fromUtf8("运费&时效")},
  };
  QTabBar* bar = Tabs()->tabBar();
  const QString home = Tabs()->tabText(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const int index = Tabs()->count();
    Frame()->OpenUrlInTab(c.url, "tab " + std::to_string(index), "", FALSE);
    QString title;
    ASSERT_TRUE(PumpUntil([&] {
      title = Tabs()->count() > index ? Tabs()->widget(index)->windowTitle() : QString();
      return title == c.expectedTitle;
    }, 20000)) << title.toStdString();
    const QString caption = Tabs()->tabText(index);
    EXPECT_TRUE(QKeySequence::mnemonic(caption).isEmpty()) << "no letter is underlined: " << caption.toStdString();
    QString shown = caption;
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_TRUE(title.startsWith(shown.left(shown.size() - 1))) << shown.toStdString();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(shown),
              bar->fontMetrics().horizontalAdvance(QChar(0x4E2D)) * 16);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(Tabs()->tabToolTip(index)).toPlainText(), title);
    EXPECT_EQ(Frame()->FindTabByTitle(platform::gui::QStringToAnsi(title)), index);
  }
  // The long one is cut; the home tab keeps its whole caption and room for it.
  EXPECT_TRUE(Tabs()->tabText(1).endsWith(QChar(0x2026)));
  EXPECT_LT(bar->tabRect(1).width(), bar->width() / 2);
  EXPECT_EQ(Tabs()->tabText(0), home);
  EXPECT_GE(bar->tabRect(0).width(), bar->fontMetrics().horizontalAdvance(home));
  EXPECT_EQ(Tabs()->tabText(2), QString::fromUtf8("运费&&时效"));
  EXPECT_TRUE(testing_support::SaveScreenshot(Frame()->grab().toImage(), QStringLiteral("tabs-long-address-ampersand")));
}

TEST_F(TabsTest, APrintResultReachesTheActivePageWithItsFlag) {
  ASSERT_TRUE(StartAtHome());
  struct Call {
    CFVGroupView* view;
    std::string function;
    CStringArray args;
  };
  std::vector<Call> calls;
  SetPageFunctionCaller([&](CFVGroupView* view, const char* function, const CStringArray& args) {
    calls.push_back({view, function, args});
  });
  const struct {
    const char* result;
    const char* flag;
  } cases[] = {{"成功！", "TRUE"}, {"成功", "FALSE"}, {"打印失败！", "FALSE"}, {"", "FALSE"}};
  for (const auto& c : cases) {
    const std::string result = Ansi(c.result);
    platform::gui::SendMessage(Frame(), WM_PRINT_RESULT, reinterpret_cast<platform::gui::WPARAM>("A1@A2@"),
                               reinterpret_cast<platform::gui::LPARAM>(result.c_str()));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().view, Frame()->GetActiveView());
    EXPECT_EQ(calls.back().function, "print_complete");
    EXPECT_EQ(calls.back().args, (CStringArray{"A1@A2@", result, c.flag})) << c.result;
  }
  SetPageFunctionCaller({});
}

}  // namespace
}  // namespace apptest
