// Service addresses that lead nowhere: the client stays usable and keeps its
// settings.
#include <QMenu>
#include <QMenuBar>

#include "AppTestSupport.h"

namespace apptest {
namespace {

// A successful login reply whose service addresses are the given ones.
std::string LoginReply(const std::string& firstLink, const std::string& sessionUrl) {
  return "<response><result>true</result><code>0</code><sid>S1</sid><remark></remark>"
         "<user><name>demo</name></user><datas><data><customerId>C10001</customerId></data></datas>"
         "<setting><ServerUrlInfo><FirstLabel>home</FirstLabel><FirstLink>" +
         firstLink + "</FirstLink><SessionMsgUrl>" + sessionUrl +
         "</SessionMsgUrl></ServerUrlInfo></setting></response>\n";
}

using BadAddressTest = ClientTest;

TEST_F(BadAddressTest, AnEmptyOrUnreachableHomeLeavesTheClientUsable) {
  const struct {
    const char* name;
    std::string firstLink;
    bool webAddress;  // the home tab loads it (into an error page)
  } cases[] = {{"empty", "", false},
               {"unreachable", "http://127.0.0.1:1/portal/home", true},
               {"not an address", "::nothing::", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::WorkFolder work;
    UsePrivateWorld(*sim, work.path());
    ASSERT_TRUE(sim->Script("/cus_order/l_in_khd_cust.php", "reply", LoginReply(c.firstLink, "http://127.0.0.1:1/")));
    COptionCtrl options;
    options.LoadOptionFile();
    options.SetOptionInfo(7, FALSE, 0x7F000001, "", "9191");
    options.SaveOptionToFile();
    ASSERT_TRUE(Start());
    ASSERT_EQ(Tabs()->count(), 1);
    // The home tab's load of a web address has ended.
    if (c.webAddress) {
      ASSERT_TRUE(PumpUntil([this] {
        const CFVGroupView* view = Frame()->GetActiveView();
        return view && view->GetReadyState() == READYSTATE_COMPLETE;
      }, 20000));
    }
    // The keep-alive to nowhere and a new tab still work.
    platform::gui::SendMessage(Frame(), platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
    Frame()->OpenUrlInTab(sim->BaseUrl() + "/portal/print", Ansi("面单打印"), "", FALSE);
    EXPECT_TRUE(PumpUntil([this] { return Frame()->FindTabByTitle(Ansi("面单打印")) == 1; }));
    EXPECT_TRUE(PumpUntil([this] { return Frame()->GetKeepAlive().Completed() == 1; }));
    Exit();
    const std::string config = platform::AnsiToUtf8Text(testing_support::ReadFileBytes("FvOption.cfg"));
    EXPECT_NE(config.find("MinuteToOff=7"), std::string::npos) << config;
    EXPECT_NE(config.find("PDFServicePort=9191"), std::string::npos) << config;
    EXPECT_NE(config.find("UserName=demo"), std::string::npos) << config;
    sim->Reset();
  }
}

// A server that answers for the company's host names a local file as the
// home page and as a menu item's page: neither loads (each page would call
// home if it did), each refusal is one line in the log, and the client goes
// on opening web pages.
TEST_F(BadAddressTest, LocalFilesNamedByTheServerNeverLoadIntoATab) {
  const auto secretPage = [this](const char* name) {
    const auto file = m_work.path() / (std::string("secret-") + name + ".html");
    testing_support::WriteFileBytes(file, "<html><head><title>secret-" + std::string(name) +
                                              "</title></head><body><img src='" + sim->BaseUrl() +
                                              "/called-home?" + name + "'></body></html>");
    return "file://" + file.string();
  };
  const std::string first = secretPage("first"), menu = secretPage("menu");
  ASSERT_TRUE(sim->Script("/cus_order/l_in_khd_cust.php", "reply", LoginReply(first, "http://127.0.0.1:1/")));
  theApp.m_strMenuXml = "<menu status=\"1\" validation=\"x\"><menus><p title=\"业务(&amp;B)\">"
                        "<i title=\"秘密页面\" type=\"web\" target=\"frame\" src=\"" + menu + "\"/>"
                        "</p></menus></menu>";
  ASSERT_TRUE(Start());
  QAction* item = nullptr;
  for (QAction* popup : Frame()->menuBar()->actions()) {
    if (popup->menu() && popup->text() == QStringLiteral("业务(&B)")) item = popup->menu()->actions().value(0);
  }
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_EQ(Tabs()->count(), 2);
  // A web page still opens, in a tab of its own, and loads.
  Frame()->OpenUrlInTab(sim->BaseUrl() + "/portal/print", Ansi("面单打印"), "", FALSE);
  EXPECT_TRUE(PumpUntil([this] {
    const int index = Frame()->FindTabByTitle(Ansi("面单打印"));
    return index >= 0 && Frame()->GetActiveView()->GetReadyState() == READYSTATE_COMPLETE;
  }, 30000));
  theApp.m_strMenuXml.clear();
  Exit();
  EXPECT_TRUE(RequestsTo("/called-home").empty());
  const std::string log = AppLog();
  EXPECT_EQ(Count(log, "不是 http 或 https 网页的地址，未打开：" + first + "?act=direct&sid="), 1) << log;
  EXPECT_EQ(Count(log, "不是 http 或 https 网页的地址，未打开：" + menu + "?sid="), 1) << log;
}

}  // namespace
}  // namespace apptest
