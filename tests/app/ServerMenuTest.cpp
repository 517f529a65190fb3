// The frame with a server menu text against the simulator: the menu bar's
// positions, the toolbar with the downloaded icons and the waybill box, menu
// commands and hot keys opening pages with the session id, the waybill
// query, the icon-size switch, and pictures of it all.
#include <algorithm>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "AppTestSupport.h"
#include "FindComboButton.h"
#include "ServerToolBar.h"
#include "UpdateCheckSeam.h"
#include "UpdateChecker.h"
#include "platform/gui/QtText.h"
#include "Screenshots.h"

namespace apptest {
namespace {

// {B} is the simulator's address.
constexpr char kMenuXml[] = R"xml(<menu status="1" validation="x">
 <file><i title="在线下单" type="web" target="frame" src="{B}/portal/ship?from=menu" ico="{B}/portal/icons/ship_24.bmp" toolbar="2" hotkey="17+77"/></file>
 <menus>
  <p title="业务(&amp;B)">
   <i title="订单查询" type="web" target="frame" src="{B}/portal/orders" ico="{B}/portal/icons/order_24.bmp" toolbar="1"/>
   <l type="line"/>
   <s title="打印"><i title="面单打印" type="web" target="frame" src="{B}/portal/print" ico="{B}/portal/icons/print_24.bmp" toolbar="3" hotkey="18+80"/></s>
  </p>
 </menus>
 <help><i title="检查更新" type="eval" src="checkVersion" hotkey="65"/><i title="门户主页" type="web" target="open" src="{B}/portal/home"/></help>
</menu>)xml";

class ServerMenuTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    std::string xml = kMenuXml;
    for (std::size_t at; (at = xml.find("{B}")) != std::string::npos;) xml.replace(at, 3, sim->BaseUrl());
    theApp.m_strMenuXml = xml;
  }
  void TearDown() override {
    ClientTest::TearDown();
    theApp.m_strMenuXml.clear();
  }

  std::vector<std::string> BarTitles() const {
    std::vector<std::string> titles;
    for (QAction* popup : Frame()->menuBar()->actions()) titles.push_back(popup->text().toStdString());
    return titles;
  }
  QMenu* Popup(int index) const { return Frame()->menuBar()->actions().at(index)->menu(); }
  std::string SessionId() const { return COptionCtrl::GetOptionData().GetSessionId(); }
  bool StartWithIcons() {
    return StartAtHome() && PumpUntil([this] { return Frame()->AreMenuIconsLoaded(); }, 20000);
  }
  // The tab `title` shows and the simulator saw `target`.
  bool Opened(const char* title, const std::string& target) {
    return PumpUntil([&] { return Frame()->FindTabByTitle(Ansi(title)) >= 0 && !RequestsTo(target).empty(); }, 20000);
  }
  void Save(QWidget* widget, const char* name) {
    EXPECT_TRUE(testing_support::SaveWindowScreenshot(*widget, QFileInfo(name).completeBaseName()));
  }
};

TEST_F(ServerMenuTest, WithoutAMenuTextTheMenuBarIsMenu128AndThereIsNoToolbar) {
  theApp.m_strMenuXml.clear();
  ASSERT_TRUE(StartAtHome());
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"文件(&F)", "帮助(&H)"}));
  EXPECT_EQ(Popup(0)->actions().at(0)->text().toStdString(), "订单导入(&I)");
  EXPECT_EQ(Frame()->GetServerToolBar(), nullptr);
  EXPECT_EQ(Frame()->GetWaybillBox(), nullptr);
  EXPECT_TRUE(Frame()->GetMenuItems().empty());
  const std::string log = AppLog();
  const auto start = log.find("OnCreate LoadXmlMenu start");
  const auto error = log.find("[ER]", start);
  ASSERT_NE(start, std::string::npos);
  EXPECT_NE(log.find("获取xml文件根节点失败！", error), std::string::npos);
  EXPECT_LT(error, log.find("OnCreate LoadXmlMenu over"));
  EXPECT_LT(log.find("OnCreate LoadXmlMenu over"), log.find("OnCreate LoadXmlToolBar over"));
}

TEST_F(ServerMenuTest, ItemsStandAtTheirPositionsAndTheToolbarFollowsTheOrders) {
  ASSERT_TRUE(StartWithIcons());
  EXPECT_EQ(BarTitles(), (std::vector<std::string>{"文件(&F)", "业务(&B)", "帮助(&H)"}));
  EXPECT_EQ(Popup(0)->actions().at(0)->text().toStdString(), "在线下单");
  EXPECT_EQ(Popup(0)->actions().at(1)->text().toStdString(), "订单导入(&I)");
  EXPECT_EQ(Popup(2)->actions().at(0)->text().toStdString(), "检查更新");
  EXPECT_EQ(Popup(2)->actions().at(1)->text().toStdString(), "门户主页");
  EXPECT_EQ(Popup(2)->actions().at(2)->text().toStdString(), "关于(&A)");

  CServerToolBar* bar = Frame()->GetServerToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->windowTitle(), QStringLiteral("蕨谷业务"));
  std::vector<UINT> buttons;
  for (QAction* action : bar->actions()) {
    if (!action->isSeparator() && action->data().toUInt() >= ID_XML_MENU_FIRST) buttons.push_back(action->data().toUInt());
  }
  // Group by group: the file level, the print submenu, then its popup.
  EXPECT_EQ(buttons, (std::vector<UINT>{40000, 40002, 40001}));
  for (const char* icon : {"ship_16.bmp", "ship_24.bmp", "order_16.bmp", "print_24.bmp"}) {
    EXPECT_TRUE(std::filesystem::exists(m_work.path() / "download" / icon)) << icon;
  }
  EXPECT_FALSE(Frame()->GetMenuItems().at(40001).pBmpSmall.isNull());
  EXPECT_TRUE(Frame()->GetMenuItems().at(40003).pBmpSmall.isNull());
  EXPECT_NE(Frame()->GetWaybillBox(), nullptr);
}

TEST_F(ServerMenuTest, CommandsOpenTheirPagesWithTheSessionId) {
  ASSERT_TRUE(StartWithIcons());
  Popup(1)->actions().at(0)->trigger();  // 订单查询, no query of its own
  EXPECT_TRUE(Opened("订单查询", "/portal/orders?sid=" + SessionId()));
  // The hot key Ctrl+M (17+77) runs 在线下单, whose address has a query.
  Frame()->activateWindow();
  QTest::keyClick(Frame(), Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(Opened("在线下单", "/portal/ship?from=menu&sid=" + SessionId()));
  // "65" alone would take the letter A from every page and field: refused.
  QTest::keyClick(Frame(), Qt::Key_A);
  EXPECT_TRUE(boxes.empty());
  // Alt+P (18+80) is 面单打印's; a field keeps its copy key.
  QLineEdit* edit = Frame()->GetWaybillBox()->GetFindEdit();
  edit->setFocus();
  QTest::keyClicks(edit, "4321");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("4321"));
  PumpFor(300);
  EXPECT_TRUE(RequestsTo("/portal/print").empty());
  QTest::keyClick(Frame(), Qt::Key_P, Qt::AltModifier);
  EXPECT_TRUE(Opened("面单打印", "/portal/print?sid=" + SessionId()));

  Popup(2)->actions().at(0)->trigger();  // checkVersion without a newer version
  ASSERT_TRUE(PumpUntil([this] { return boxes.size() == 1; }, 20000));
  EXPECT_EQ(boxes[0].text, Ansi("未检测到新版本"));
  bool started = false;
  const VersionCheckCommand previous = SetVersionCheckCommand([&started] { started = true; });
  Popup(2)->actions().at(0)->trigger();
  SetVersionCheckCommand(previous);
  EXPECT_TRUE(started);
  EXPECT_EQ(boxes.size(), 1u);
}

// Hot keys the window already answers are refused, each with its ER line,
// and the key goes on doing what it did: a mnemonic of the menu bar (also of
// a server popup that stands after the item), a key of the frame or of the
// tab's view, a key an earlier item has.
TEST_F(ServerMenuTest, HotKeysTheWindowAlreadyAnswersAreRefusedAndLogged) {
  const struct {
    const char* hotKey;
    const char* what;
    bool refused;
  } cases[] = {
      {"17+77", "Ctrl+M, free", false},
      {"18+81", "Alt+Q, the mnemonic of 查询(&Q)", true},
      {"18+70", "Alt+F, the mnemonic of 文件(&F)", true},
      {"18+72", "Alt+H, the mnemonic of 帮助(&H)", true},
      {"116", "F5, the view's reload", true},
      {"17+67", "Ctrl+C, copy in pages", true},
      {"17+86", "Ctrl+V, paste in pages", true},
      {"17+65", "Ctrl+A, select all in pages", true},
      {"17+76", "Ctrl+L, the lock key", true},
      {"17+77", "Ctrl+M again", true},
      {"17+9", "Ctrl+Tab, the tab widget's next tab", true},
      {"18+80", "Alt+P, free", false},
  };
  std::string xml = R"xml(<menu status="1"><file>)xml";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    xml += "<i title=\"项" + std::to_string(i) + "\" type=\"web\" target=\"frame\" src=\"{B}/portal/orders?item=" +
           std::to_string(i) + "\" hotkey=\"" + cases[i].hotKey + "\"/>";
  }
  xml += R"xml(</file><menus><p title="查询(&amp;Q)"><i title="运单" type="web" target="frame" src="{B}/portal/query"/></p></menus></menu>)xml";
  for (std::size_t at; (at = xml.find("{B}")) != std::string::npos;) xml.replace(at, 3, sim->BaseUrl());
  theApp.m_strMenuXml = xml;
  ASSERT_TRUE(StartAtHome());

  const std::string log = AppLog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // "17+77" stands twice: taken by the first item, refused to the second.
    const int refusals = static_cast<int>(std::count_if(std::begin(cases), std::end(cases), [&](const auto& other) {
      return other.refused && std::string(other.hotKey) == c.hotKey;
    }));
    EXPECT_EQ(Count(log, std::string("注册热键键码(") + c.hotKey + ")错误！"), refusals) << log;
  }
  Frame()->activateWindow();
  // The accepted keys run their items: Ctrl+M the first, Alt+P the last.
  // (The page's own title names the tab.)
  auto requested = [this](const std::string& target) {
    return PumpUntil([&] { return !RequestsTo(target).empty(); }, 20000);
  };
  QTest::keyClick(Frame(), Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(requested("/portal/orders?item=0&sid=" + SessionId()));
  Frame()->activateWindow();
  QTest::keyClick(Frame(), Qt::Key_P, Qt::AltModifier);
  EXPECT_TRUE(requested("/portal/orders?item=" + std::to_string(std::size(cases) - 1) + "&sid=" + SessionId()));

  // The mnemonics still open their menus.
  for (const auto& [key, index] : {std::pair{Qt::Key_F, 0}, std::pair{Qt::Key_Q, 1}, std::pair{Qt::Key_H, 2}}) {
    SCOPED_TRACE(index);
    Frame()->activateWindow();
    QTest::keyClick(Frame(), key, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil([&] { return Popup(index)->isVisible(); }, 5000));
    if (index == 1) Save(Popup(index), "server-menu-alt-q-opens-its-popup.png");
    Popup(index)->hide();
    ASSERT_TRUE(PumpUntil([&] { return !Popup(index)->isVisible(); }, 5000));
  }

  // In the home page, Ctrl+C copies the selected text. A key that arrives
  // while the renderer is still taking the focus is lost, so it is pressed
  // again, a bounded number of times.
  Tabs()->setCurrentIndex(0);
  ASSERT_TRUE(WaitForHomePage());
  QWebEngineView* web = Frame()->GetActiveView()->findChild<QWebEngineView*>();
  ASSERT_NE(web, nullptr);
  QWidget* input = web->focusProxy();
  ASSERT_NE(input, nullptr);
  const QString greeting = QStringLiteral("欢迎使用寄件门户");
  bool copied = false;
  for (int attempt = 0; attempt < 20 && !copied; ++attempt) {
    QApplication::clipboard()->clear();
    web->page()->triggerAction(QWebEnginePage::SelectAll);
    input->activateWindow();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_C, Qt::ControlModifier);
    copied = PumpUntil([&] { return QApplication::clipboard()->text().contains(greeting); }, 1000);
  }
  EXPECT_TRUE(copied) << "Ctrl+C copies in the page";

  // F5 reloads the page.
  const std::size_t loads = RequestsTo("/portal/home").size();
  input->setFocus();
  QTest::keyClick(input, Qt::Key_F5);
  EXPECT_TRUE(PumpUntil([&] { return RequestsTo("/portal/home").size() > loads; }, 20000)) << "F5 reloads";
  ASSERT_TRUE(WaitForHomePage());

  // Ctrl+Tab and Ctrl+Shift+Tab in the page still go to the next and the
  // previous tab (a key lost while the renderer takes the focus is pressed
  // again).
  ASSERT_GE(Tabs()->count(), 3);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from, to;
  } moves[] = {{Qt::Key_Tab, Qt::ControlModifier, 0, 1},
               {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, Tabs()->count() - 1}};
  for (const auto& move : moves) {
    bool moved = false;
    for (int attempt = 0; attempt < 20 && !moved; ++attempt) {
      Tabs()->setCurrentIndex(move.from);
      input->activateWindow();
      input->setFocus();
      QTest::keyClick(input, move.key, move.modifiers);
      moved = PumpUntil([&] { return Tabs()->currentIndex() == move.to; }, 1000);
    }
    EXPECT_TRUE(moved) << "to tab " << move.to;
  }
  Tabs()->setCurrentIndex(0);
  ASSERT_TRUE(WaitForHomePage());
  // None of the refused keys ran its item.
  for (std::size_t i = 1; i + 1 < std::size(cases); ++i) {
    EXPECT_TRUE(RequestsTo("/portal/orders?item=" + std::to_string(i) + "&").empty()) << cases[i].what;
  }
}

// 检查更新 with a version service that never answers: the command returns at
// once, the window goes on handling events while the question waits, a
// second command meanwhile asks nothing more, and the end is the failure
// text, never "未检测到新版本".
TEST_F(ServerMenuTest, CheckVersionWithASilentServiceKeepsTheWindowAnsweringAndSaysItFailed) {
  ASSERT_TRUE(StartAtHome());
  const std::string versionPath = "/cus_order/order_interface/interface_file_version.php";
  ASSERT_TRUE(sim->Script(versionPath, "silent"));
  ::setenv("FETCHKIT_STALL_SECONDS", "10", 1);  // the question waits long enough to be watched
  const std::size_t asked = RequestsTo(versionPath).size();  // the login dialog's question
  Popup(2)->actions().at(0)->trigger();
  EXPECT_TRUE(boxes.empty()) << "the command waited for the answer";
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo(versionPath).size() == asked + 1; }, 20000));
  bool handled = false;
  QTimer::singleShot(0, Frame(), [&handled] { handled = true; });
  EXPECT_TRUE(PumpUntil([&] { return handled; }, 5000));
  Popup(2)->actions().at(0)->trigger();  // while the first still waits
  EXPECT_TRUE(boxes.empty()) << "the question is still waiting";
  ASSERT_TRUE(PumpUntil([this] { return boxes.size() == 1; }, 30000));
  ::setenv("FETCHKIT_STALL_SECONDS", "2", 1);
  EXPECT_EQ(boxes[0].text, Ansi("更新失败，请联系蕨谷软件支持部门。。"));
  EXPECT_EQ(RequestsTo(versionPath).size(), asked + 1) << "the second command asked nothing";
  PumpFor(200);
  EXPECT_EQ(boxes.size(), 1u);
}

// With a newer version the command runs the update without a window: a
// package that does not match its digest ends in the failure text, the
// right one starts; the wait window goes either way.
TEST_F(ServerMenuTest, CheckVersionRunsTheUpdateWithoutAWindow) {
  ASSERT_TRUE(StartAtHome());
  const auto record = m_work.path() / "update-package-ran.txt";
  ASSERT_TRUE(sim->OfferUpdate("9.0.0.0", "baddigest"));
  Popup(2)->actions().at(0)->trigger();
  ASSERT_TRUE(PumpUntil([this] { return boxes.size() == 1; }, 20000));
  EXPECT_EQ(boxes[0].text, Ansi("更新失败，请联系蕨谷软件支持部门。。"));
  EXPECT_FALSE(std::filesystem::exists(record));

  ASSERT_TRUE(sim->OfferUpdate("9.0.0.0"));
  ASSERT_TRUE(PumpUntil([] { return !update::VersionCheckCommandRunning(); }));
  Popup(2)->actions().at(0)->trigger();
  EXPECT_TRUE(PumpUntil([&] { return testing_support::HoldsWholeLines(record); }, 20000));
  EXPECT_TRUE(PumpUntil([] { return !theApp.m_dlgWait.GetSafeHwnd(); }));
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ServerMenuTest, TheWaybillBoxQueriesThirteenCharactersEncoded) {
  ASSERT_TRUE(StartWithIcons());
  CFindComboButton* box = Frame()->GetWaybillBox();
  ASSERT_NE(box, nullptr);
  QTest::keyClicks(box->GetFindEdit(), "1234567890123");
  QTest::keyClick(box->GetFindEdit(), Qt::Key_Return);
  EXPECT_TRUE(Opened("运单查询", "/portal/query?sid=" + SessionId() + "&mailno=1234567890123"));
  const int tabs = Tabs()->count();

  box->GetFindEdit()->clear();
  QTest::keyClicks(box->GetFindEdit(), "12345&7890123");
  QTest::keyClick(box->GetFindEdit(), Qt::Key_Return);
  EXPECT_TRUE(Opened("运单查询", "/portal/query?sid=" + SessionId() + "&mailno=12345%267890123"));
  EXPECT_EQ(Tabs()->count(), tabs);  // the query tab is reused

  box->GetFindEdit()->clear();
  QTest::keyClicks(box->GetFindEdit(), " 123 ");
  QTest::keyClick(box->GetFindEdit(), Qt::Key_Return);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi("货单长度必须大于等于13个字符!"));
  ASSERT_EQ(box->GetHistoryCount(), 3);
  EXPECT_EQ(box->GetHistoryEntry(0), " 123 ");
  EXPECT_EQ(box->GetHistoryEntry(2), "1234567890123");

  // An older entry chosen from the list is queried at once and goes on top.
  sim->ClearRequests();
  box->setCurrentIndex(2);
  box->activated(2);
  EXPECT_TRUE(Opened("运单查询", "/portal/query?sid=" + SessionId() + "&mailno=1234567890123"));
  EXPECT_EQ(box->GetHistoryEntry(0), "1234567890123");
  EXPECT_EQ(box->GetHistoryCount(), 3);
}

TEST_F(ServerMenuTest, TheIconSizeSwitchIsSaved) {
  ASSERT_TRUE(StartWithIcons());
  CServerToolBar* bar = Frame()->GetServerToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->iconSize(), QSize(16, 16));
  EXPECT_EQ(bar->GetToggleText(), QStringLiteral("大图标"));
  Frame()->OnCommand(ID_TOGGLE_ICON_SIZE);
  EXPECT_EQ(bar->iconSize(), QSize(24, 24));
  EXPECT_EQ(bar->GetToggleText(), QStringLiteral("小图标"));
  EXPECT_NE(ConfigFile().find("LargeIcons=1"), std::string::npos);
  Frame()->OnCommand(ID_TOGGLE_ICON_SIZE);
  EXPECT_EQ(bar->iconSize(), QSize(16, 16));
  EXPECT_NE(ConfigFile().find("LargeIcons=0"), std::string::npos);
}

TEST_F(ServerMenuTest, SavesTheMenusAndTheToolbar) {
  ASSERT_TRUE(StartWithIcons());
  PumpFor(500);
  Save(Frame(), "server-menu-frame.png");
  CServerToolBar* bar = Frame()->GetServerToolBar();
  ASSERT_NE(bar, nullptr);
  Save(bar, "server-menu-toolbar.png");
  for (int index : {0, 1}) {
    QMenu* popup = Popup(index);
    popup->popup(Frame()->mapToGlobal(QPoint(10, 30)));
    PumpFor(200);
    Save(popup, index == 0 ? "server-menu-file.png" : "server-menu-business.png");
    if (index == 1) {
      QMenu* print = popup->actions().at(2)->menu();
      ASSERT_NE(print, nullptr);
      print->popup(Frame()->mapToGlobal(QPoint(200, 80)));
      PumpFor(200);
      Save(print, "server-menu-print.png");
      print->hide();
    }
    popup->hide();
  }
  // The large icons, and the box with a number typed.
  Frame()->OnCommand(ID_TOGGLE_ICON_SIZE);
  PumpFor(100);
  Save(bar, "server-menu-toolbar-large.png");
}

// Icons from two hosts, the first of which never answers: the other host's
// icon is applied, with its toolbar button, as soon as it is in; only the
// silent host's own item goes without.
TEST_F(ServerMenuTest, ASilentIconHostHoldsBackOnlyItsOwnIcons) {
  ASSERT_TRUE(sim->Script("/portal/icons/mute_16.bmp", "silent"));
  ASSERT_TRUE(sim->Script("/portal/icons/mute_24.bmp", "silent"));
  std::string xml = R"xml(<menu status="1"><file>
 <i title="静默" type="web" target="frame" src="{B}/portal/orders" ico="{L}/portal/icons/mute_24.bmp" toolbar="1"/>
 <i title="在线下单" type="web" target="frame" src="{B}/portal/ship" ico="{B}/portal/icons/ship_24.bmp" toolbar="2"/>
</file></menu>)xml";
  const std::string local = "http://localhost:" + std::to_string(sim->Port());
  for (std::size_t at; (at = xml.find("{L}")) != std::string::npos;) xml.replace(at, 3, local);
  for (std::size_t at; (at = xml.find("{B}")) != std::string::npos;) xml.replace(at, 3, sim->BaseUrl());
  theApp.m_strMenuXml = xml;
  ASSERT_TRUE(StartAtHome());
  ASSERT_TRUE(PumpUntil([this] {
    const CServerToolBar* bar = Frame()->GetServerToolBar();
    return bar && bar->GetButtonCount() == 1;
  }, 20000));
  ASSERT_TRUE(PumpUntil([this] { return !RequestsTo("/portal/icons/mute_16.bmp").empty(); }, 20000));
  EXPECT_FALSE(Frame()->AreMenuIconsLoaded()) << "the silent host's download is still out";
  const MenuItemMap& items = Frame()->GetMenuItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items.at(40000).pBmpSmall.isNull());
  EXPECT_EQ(items.at(40001).pBmpSmall.size(), QSize(16, 16));
  EXPECT_EQ(items.at(40001).pBmpLarge.size(), QSize(24, 24));
  Save(Frame()->GetServerToolBar(), "server-menu-toolbar-silent-host.png");
}

}  // namespace
}  // namespace apptest
