// The message component in the client: start-up, a message handed to the
// frame as a tab or the pop-up dialog, the record command, and the lock.
#include <QApplication>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTableWidget>
#include <QTextEdit>
#include <QWebEnginePage>

#include <sqlite3.h>

#include "AppTestSupport.h"
#include "NewsInterface.h"
#include "NewsHandoff.h"
#include "NewsItem.h"
#include "Screenshots.h"

namespace apptest {
namespace {

class NewsTest : public ClientTest {
 protected:
  // The tip: a visible tool-tip-type window captioned by the class.
  static QWidget* VisibleTip(const QString& caption) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowType() == Qt::ToolTip && window->isVisible() && window->windowTitle() == caption)
        return window;
    return nullptr;
  }
  // The record manager's dialog; the tip queue's is made and never shown.
  static bool RecordDialogShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowTitle() == QString::fromUtf8("消息记录") && window->isVisible()) return true;
    return false;
  }
  static QWidget* ShownRecordDialog() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowTitle() == QString::fromUtf8("消息记录") && window->isVisible()) return window;
    return nullptr;
  }
  int AddNews(const char* title, const char* classPath, const char* reader = "dialog", const char* url = "") {
    return CNewsInterface::GetInstance()->AddNews(1, title, "content", reader, url, classPath, "2026-12-17 10:00:00");
  }
  void Show(const CNewsItem& item) {
    platform::gui::SendMessage(Frame(), WM_SHOW_MESSAGE, 0, reinterpret_cast<platform::gui::LPARAM>(&item));
  }
  // Runs `sql` on the message file; the first column of the first row.
  static int Sql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 5000);
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
  }
  // A keep-alive reply carrying one "web" message (UTF-8, as the wire has it).
  static std::string KeepAliveWithWebMessage(const std::string& url, const std::string& classPath) {
    return "<response><result>true</result><datas><data><type>1</type><title>web</title><class>" + classPath +
           "</class><time>2026-12-17 10:00:00</time><content>c</content><reader>web</reader><url>" + url +
           "</url></data></datas></response>";
  }
};

TEST_F(NewsTest, StartUpOpensTheDatabaseAndTakesMessages) {
  ASSERT_TRUE(StartAtHome());
  EXPECT_TRUE(std::filesystem::exists(m_work.path() / "userdata" / "FVGroup.db"));
  // The login reply's message is on screen; later ones wait their turn.
  EXPECT_TRUE(PumpUntil([] { return VisibleTip(QString::fromUtf8("系统")) != nullptr; }));
  EXPECT_EQ(AddNews("hello", "notice/"), 1);
  EXPECT_NE(VisibleTip(QString::fromUtf8("系统")), nullptr);
}

TEST_F(NewsTest, DialogMessageShowsInThePopUpAsPlainText) {
  ASSERT_TRUE(StartAtHome());
  CNewsItem item;
  item.SetTitle(Ansi("停机通知"));
  item.SetContent(Ansi("<b>不是粗体</b> & 'quotes'"));
  item.SetRemindType("dialog");
  item.SetClassPath("aaa/bbb/ccc/ddd/");
  Show(item);
  CNewsDlg& dialog = Frame()->m_dlgNews;
  ASSERT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ddd"));
  EXPECT_EQ(dialog.TitleLine()->text(), QString::fromUtf8("停机通知"));
  EXPECT_EQ(dialog.MessageEdit()->toPlainText(), QString::fromUtf8("<b>不是粗体</b> & 'quotes'"));
  EXPECT_TRUE(dialog.MessageEdit()->isReadOnly());
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(dialog, QStringLiteral("news-popup-dialog")));
  // A second message replaces the first in the same window.
  item.SetTitle("second");
  Show(item);
  EXPECT_EQ(dialog.TitleLine()->text(), QStringLiteral("second"));
  // Enlarged: the text grows, the close button keeps its corner distance.
  const QRect text = dialog.MessageEdit()->geometry(), close = dialog.CloseButton()->geometry();
  dialog.resize(dialog.size() + QSize(60, 40));
  EXPECT_EQ(dialog.MessageEdit()->geometry(), text.adjusted(0, 0, 60, 40));
  EXPECT_EQ(dialog.CloseButton()->geometry(), close.translated(60, 40));
}

TEST_F(NewsTest, WebMessageOpensATabWithTheSessionId) {
  ASSERT_TRUE(StartAtHome());
  const std::string sid = COptionCtrl::GetOptionData().GetSessionId();
  ASSERT_FALSE(sid.empty());
  struct {
    std::string url;
    std::string target;
  } cases[] = {{sim->BaseUrl() + "/portal/home", "/portal/home?sid=" + sid},
               {sim->BaseUrl() + "/portal/home?act=news", "/portal/home?act=news&sid=" + sid}};
  for (const auto& c : cases) {
    CNewsItem item;
    item.SetRemindType("web");
    item.SetUrl(c.url);
    item.SetClassPath("news/web/");
    Show(item);
    const bool seen = PumpUntil([&] { return !RequestsTo(c.target).empty(); }, 15000);
    EXPECT_TRUE(seen) << c.target;
    if (!seen)
      for (const auto& request : sim->Requests()) ADD_FAILURE() << request.target;
  }
  // Without an address, or of another kind: nothing.
  const int tabs = Tabs()->count();
  CNewsItem empty;
  empty.SetRemindType("web");
  Show(empty);
  empty.SetRemindType("other");
  Show(empty);
  platform::gui::SendMessage(Frame(), WM_SHOW_MESSAGE, 0, 0);
  EXPECT_EQ(Tabs()->count(), tabs);
  EXPECT_FALSE(Frame()->m_dlgNews.isVisible());
}

TEST_F(NewsTest, MessageManagerCommandOpensTheRecordDialog) {
  ASSERT_TRUE(StartAtHome());
  AddNews("stored", "a/b/");
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  QWidget* record = ShownRecordDialog();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(*record, QStringLiteral("news-record-dialog-in-client")));
}

TEST_F(NewsTest, LockHidesTheComponentsWindowsAndTheUnlockBringsBackWhatWasVisible) {
  ASSERT_TRUE(StartAtHome());
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  CNewsItem item;
  item.SetClassPath("x/");
  Show(item);
  ASSERT_NE(VisibleTip(QString::fromUtf8("系统")), nullptr);
  struct Seen {
    bool tip, record, popup;
  };
  std::vector<Seen> whileLocked;
  onLoginDialog = [&](CLoginDlg&) {
    whileLocked.push_back({VisibleTip(QString::fromUtf8("系统")) != nullptr, RecordDialogShown(),
                           Frame()->m_dlgNews.isVisible()});
  };
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_APP_LOCK);
  ASSERT_TRUE(PumpUntil([&] { return !whileLocked.empty(); }));
  EXPECT_FALSE(whileLocked[0].tip);
  EXPECT_FALSE(whileLocked[0].record);
  EXPECT_FALSE(whileLocked[0].popup);
  ASSERT_TRUE(PumpUntil([&] { return Frame()->isVisible(); }));
  EXPECT_NE(VisibleTip(QString::fromUtf8("系统")), nullptr);
  EXPECT_TRUE(RecordDialogShown());
  EXPECT_TRUE(Frame()->m_dlgNews.isVisible());

  // Hidden before the lock: stays hidden after it.
  CNewsInterface::GetInstance()->HideNewsTip();
  ShownRecordDialog()->hide();
  Frame()->m_dlgNews.hide();
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_APP_LOCK);
  ASSERT_TRUE(PumpUntil([&] { return whileLocked.size() == 2 && Frame()->isVisible(); }));
  EXPECT_EQ(VisibleTip(QString::fromUtf8("系统")), nullptr);
  EXPECT_FALSE(RecordDialogShown());
  EXPECT_FALSE(Frame()->m_dlgNews.isVisible());
}

TEST_F(NewsTest, ServerMessagesFromLoginAndKeepAliveReachTheUserAndAreMarkedRead) {
  ASSERT_TRUE(StartAtHome());
  // The login reply's "dialog" message is on screen.
  QWidget* tip = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (tip = VisibleTip(QString::fromUtf8("系统"))) != nullptr; }));
  // The first keep-alive brings a "web" message, which waits its turn.
  platform::gui::SendMessage(Frame(), platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
  ASSERT_TRUE(PumpUntil([&] { return !RequestsTo("/session/keepalive").empty(); }));
  PumpFor(500);
  EXPECT_NE(VisibleTip(QString::fromUtf8("系统")), nullptr);
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(*tip, QStringLiteral("news-tip-in-client")));

  // A click on the title opens the pop-up and brings the next message.
  QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(125, 36));
  ASSERT_TRUE(PumpUntil([&] { return Frame()->m_dlgNews.isVisible(); }));
  EXPECT_EQ(Frame()->m_dlgNews.windowTitle(), QString::fromUtf8("系统"));
  EXPECT_EQ(Frame()->m_dlgNews.TitleLine()->text(), QString::fromUtf8("系统维护通知"));
  ASSERT_TRUE(PumpUntil([&] { return (tip = VisibleTip(QString::fromUtf8("价格"))) != nullptr; }));

  // The web message opens the portal page with the session in a tab.
  const std::string sid = COptionCtrl::GetOptionData().GetSessionId();
  QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(125, 36));
  EXPECT_TRUE(PumpUntil([&] { return !RequestsTo("/portal/home?act=news&sid=" + sid).empty(); }, 15000));
  EXPECT_EQ(VisibleTip(QString::fromUtf8("价格")), nullptr);

  // Both are read now: nothing unread comes back at the next start.
  EXPECT_EQ(CNewsInterface::GetInstance()->HideNewsTip(), 0);
}

TEST_F(NewsTest, MessagesArrivingWhileLockedWaitForTheUnlock) {
  ASSERT_TRUE(StartAtHome());
  // The login message is read, so the queue is empty at the lock.
  ASSERT_TRUE(PumpUntil([] { return VisibleTip(QString::fromUtf8("系统")) != nullptr; }));
  QTest::mouseClick(VisibleTip(QString::fromUtf8("系统")), Qt::LeftButton, {}, QPoint(225, 10));
  ASSERT_TRUE(PumpUntil([] { return VisibleTip(QString::fromUtf8("系统")) == nullptr; }));
  bool shownWhileLocked = true;
  onLoginDialog = [&](CLoginDlg&) {
    EXPECT_EQ(AddNews("while locked", "locked/"), 1);
    QApplication::processEvents();
    shownWhileLocked = VisibleTip(QStringLiteral("locked")) != nullptr;
  };
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_APP_LOCK);
  ASSERT_TRUE(PumpUntil([&] { return loginDialogs == 2 && Frame()->isVisible(); }));
  EXPECT_FALSE(shownWhileLocked);
  EXPECT_TRUE(PumpUntil([] { return VisibleTip(QStringLiteral("locked")) != nullptr; }));
}

TEST_F(NewsTest, AThousandMessagesInOneReplyAndHostileOnesAreHandledWithoutLossOrCrash) {
  ASSERT_TRUE(StartAtHome());
  std::string datas;
  for (int i = 0; i < 1000; ++i)
    datas += "<data><type>1</type><title>m" + std::to_string(i) + "</title><class>bulk/</class><time>t</time>"
             "<content>c</content><reader>dialog</reader><url></url></data>";
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "l" + std::to_string(i) + "/";
  datas += "<data><type></type><title></title><class></class><time></time><content></content><reader></reader>"
           "<url></url></data>";
  datas += "<data><type>1</type><title>web</title><class>" + deep +
           "</class><time>t</time><content>c</content><reader>web</reader><url></url></data>";
  datas += "<data><type>1</type><title>deep</title><class>" + deep +
           "</class><time>t</time><content>c</content><reader>dialog</reader><url></url></data>";
  KeepReplyForNews("<response><result>true</result><datas>" + datas + "</datas></response>");
  platform::gui::SendMessage(Frame(), WM_NEWS_REPLIES);
  // A large reply is handed over a slice at a time: the record dialog lists
  // what has arrived when it opens, so it is opened until all is there.
  QTableWidget* list = nullptr;
  PumpUntil([&] {
    platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
    QWidget* record = ShownRecordDialog();
    list = record ? record->findChild<QTableWidget*>(QStringLiteral("3001")) : nullptr;
    return list && list->rowCount() >= 1002;
  });
  // The login message, the thousand and the deep one; the empty one and the
  // web one without an address are refused.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->rowCount(), 1002);
}

// 文件 > 退出 while a long reply is being stored: what was written is in the
// file at the next start, and the user's log counts what was not; together
// they are the whole reply.
TEST_F(NewsTest, QuittingInTheMiddleOfALongReplyKeepsWhatWasWrittenAndLogsTheRest) {
  ASSERT_TRUE(StartAtHome());
  Exit();
  // Ten thousand stored messages: the pruning trigger makes every insert
  // scan them. They go in without it, and it is made again as it was.
  const auto file = m_work.path() / "userdata" / "FVGroup.db";
  std::string fill = "begin;";
  for (int i = 0; i < 10000; ++i)
    fill += "insert into dbMsgRecord (id, user, type, class, occrueTime, isRead) values ('s" + std::to_string(i) +
            "', 'demo', 10, 'old/', datetime('now','localtime'), 1);";
  fill += "commit;";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "select sql from sqlite_master where name = 'delete_Msg_Outmoded'", -1, &query, nullptr);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  const std::string trigger = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
  sqlite3_finalize(query);
  EXPECT_EQ(sqlite3_exec(db, ("drop trigger delete_Msg_Outmoded;" + fill + trigger).c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  ASSERT_TRUE(StartAtHome());
  constexpr int kReply = 2000;
  std::string datas;
  for (int i = 0; i < kReply; ++i)
    datas += "<data><type>1</type><title>flood " + std::to_string(i) + "</title><class>flood/</class>"
             "<time>2999-01-01 00:00:00</time><content>c</content><reader>dialog</reader><url></url></data>";
  KeepReplyForNews("<response><result>true</result><datas>" + datas + "</datas></response>");
  platform::gui::SendMessage(Frame(), WM_NEWS_REPLIES);
  // The writing has begun once the transaction has its journal.
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(file.string() + "-journal"); }, 30000));
  Frame()->OnCommand(ID_APP_QUIT);
  Exit();

  const int kept = Sql(file, "select count(*) from dbMsgRecord where title like 'flood %'");
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kReply);
  const std::string log = AppLog();
  EXPECT_EQ(Count(log, " " + std::to_string(kept) + " statements written at exit are kept"), 1) << log;
  const std::string lost = std::to_string(kReply - kept);
  EXPECT_EQ(Count(log, " " + lost + " statements for ./userdata/FVGroup.db could not be written before exit and are "
                       "lost (" + lost + " new messages among them)"),
            1)
      << log;
  // The next start has them, unread.
  ASSERT_TRUE(StartAtHome());
  EXPECT_EQ(Sql(file, "select count(*) from dbMsgRecord where title like 'flood %' and isRead = 0"), kept);
}

TEST_F(NewsTest, TenMegabyteTitleWithoutBlanksOpensTheRecordDialogAndThePopUp) {
  ASSERT_TRUE(StartAtHome());
  const std::string huge(10 << 20, 'X');
  ASSERT_EQ(CNewsInterface::GetInstance()->AddNews(1, huge.c_str(), huge.c_str(), "dialog", "", "huge/",
                                                   "2026-12-17 10:00:00"),
            1);
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  QWidget* record = ShownRecordDialog();
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(record));
  record->grab();
  CNewsItem item;
  item.SetTitle(huge);
  item.SetContent(huge);
  item.SetRemindType("dialog");
  item.SetClassPath("huge/");
  Show(item);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame()->m_dlgNews));
  Frame()->m_dlgNews.grab();
  // Shown cut: each of them took minutes of layout with the whole text.
  EXPECT_LT(Frame()->m_dlgNews.TitleLine()->text().size(), 4096);
  EXPECT_LT(Frame()->m_dlgNews.MessageEdit()->toPlainText().size(), 70000);
}

TEST_F(NewsTest, AccountSwitchWithTheRecordDialogOpenEndsCleanly) {
  ASSERT_TRUE(StartAtHome());
  const auto program = m_work.path() / "program.sh";
  testing_support::WriteFileBytes(program, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  COptionCtrl().SetPathInfo(program.c_str());
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  ASSERT_NE(ShownRecordDialog(), nullptr);
  boxAnswer = platform::gui::IDYES;
  CMainFrame* frame = Frame();
  frame->OnCommand(ID_SWITCH_ACCOUNT);
  EXPECT_TRUE(frame->IsDestroyed());
  // The component goes at exit, its dialogs with it, exactly once.
  Exit();
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_NE(window->windowTitle(), QString::fromUtf8("消息记录"));
}

TEST_F(NewsTest, WebMessagesOpenOnlyWebPagesAndTheSessionGoesOnlyToCompanyHosts) {
  ASSERT_TRUE(StartAtHome());
  const std::string sid = COptionCtrl::GetOptionData().GetSessionId();
  ASSERT_FALSE(sid.empty());
  // From the server through a keep-alive, the tip and a click: a script
  // address whose class names the home tab must not reach that tab.
  ASSERT_TRUE(PumpUntil([] { return VisibleTip(QString::fromUtf8("系统")) != nullptr; }));
  QTest::mouseClick(VisibleTip(QString::fromUtf8("系统")), Qt::LeftButton, {}, QPoint(225, 10));
  ASSERT_TRUE(sim->Script("/session/keepalive", "reply",
                          KeepAliveWithWebMessage("javascript:window.external.writePrintLog('a','b','SCRIPT-RAN-FROM-MESSAGE')",
                                                  "x/寄件门户/")));
  platform::gui::SendMessage(Frame(), platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
  QWidget* tip = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (tip = VisibleTip(QString::fromUtf8("寄件门户"))) != nullptr; }, 15000));
  const int tabs = Tabs()->count();
  const QUrl home = Frame()->GetActiveView()->GetApplication()->url();
  QTest::mouseClick(tip, Qt::LeftButton, {}, QPoint(125, 36));
  ASSERT_TRUE(PumpUntil([&] { return VisibleTip(QString::fromUtf8("寄件门户")) == nullptr; }));
  EXPECT_EQ(Tabs()->count(), tabs);
  EXPECT_EQ(Frame()->GetActiveView()->GetApplication()->url(), home);
  EXPECT_EQ(Count(AppLog(), "消息地址不是 http 或 https 网页，已拒绝：javascript:"), 1);

  // Straight to the frame: other schemes are refused and logged.
  for (const char* refused : {"file:///etc/passwd", "FILE:///etc/passwd", "data:text/html,<b>x</b>", " javascript:x",
                              "http:/no-host", "ftp://127.0.0.1/x", "shipdesk-external:/x"}) {
    CNewsItem item;
    item.SetRemindType("web");
    item.SetUrl(refused);
    item.SetClassPath(Ansi("x/寄件门户/"));
    Show(item);
    EXPECT_EQ(Tabs()->count(), tabs) << refused;
    EXPECT_EQ(Count(AppLog(), std::string("已拒绝：") + refused), 1) << refused;
  }
  // A host that is not the company's (another loopback address) gets the
  // page, not the session.
  QTcpServer foreign;
  ASSERT_TRUE(foreign.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
  std::string foreignRequest;
  QObject::connect(&foreign, &QTcpServer::newConnection, [&] {
    QTcpSocket* peer = foreign.nextPendingConnection();
    QObject::connect(peer, &QTcpSocket::readyRead, [&, peer] {
      const QByteArray head = peer->readAll();
      if (foreignRequest.empty()) foreignRequest = head.left(head.indexOf('\r')).toStdString();
      peer->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
      peer->disconnectFromHost();
    });
  });
  CNewsItem item;
  item.SetRemindType("web");
  item.SetUrl("http://127.0.0.2:" + std::to_string(foreign.serverPort()) + "/portal/evil?x=1");
  item.SetClassPath("x/foreign/");
  Show(item);
  ASSERT_TRUE(PumpUntil([&] { return !foreignRequest.empty(); }, 15000));
  EXPECT_EQ(foreignRequest, "GET /portal/evil?x=1 HTTP/1.1");
  // The company's host gets both.
  item.SetUrl(sim->BaseUrl() + "/portal/home?act=company");
  item.SetClassPath("x/company/");
  Show(item);
  ASSERT_TRUE(PumpUntil([&] { return !RequestsTo("/portal/home?act=company").empty(); }, 15000));
  EXPECT_EQ(RequestsTo("/portal/home?act=company")[0].target, "/portal/home?act=company&sid=" + sid);
  // Every tab holds a web page once loaded, and the script never ran (it
  // would have written the print log b_a.log).
  for (int i = 0; i < Tabs()->count(); ++i) {
    Tabs()->setCurrentIndex(i);
    CFVGroupView* view = Frame()->GetActiveView();
    ASSERT_TRUE(PumpUntil([&] { return view->GetReadyState() == READYSTATE_COMPLETE; }, 15000)) << i;
    const QString scheme = view->GetApplication()->url().scheme();
    EXPECT_TRUE(scheme == u"http" || scheme == u"https") << i << " " << scheme.toStdString();
  }
  EXPECT_FALSE(std::filesystem::exists(m_work.path() / "printLog" / "b_a.log"));
}

TEST_F(NewsTest, LoginAndKeepAliveRepliesLeaveNoFalseComplaintsInTheUserLog) {
  ASSERT_TRUE(StartAtHome());
  // The login's message is shown: its reply was read for messages.
  ASSERT_TRUE(PumpUntil([] { return VisibleTip(QString::fromUtf8("系统")) != nullptr; }));
  // The first keep-alive carries the simulator's message; the second, in the
  // bare shape keep-alive replies have, one more.
  platform::gui::SendMessage(Frame(), platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
  ASSERT_TRUE(PumpUntil([&] { return RequestsTo("/session/keepalive").size() == 1; }, 15000));
  ASSERT_TRUE(sim->Script("/session/keepalive", "reply",
                          KeepAliveWithWebMessage(sim->BaseUrl() + "/portal/home", "x/second/")));
  const auto stored = [&] {
    platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
    QWidget* record = ShownRecordDialog();
    auto* list = record ? record->findChild<QTableWidget*>(QStringLiteral("3001")) : nullptr;
    return list ? list->rowCount() : -1;
  };
  ASSERT_TRUE(PumpUntil([&] { return stored() == 2; }, 15000));
  platform::gui::SendMessage(Frame(), platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
  ASSERT_TRUE(PumpUntil([&] { return stored() == 3; }, 15000));
  const std::string log = AppLog();
  EXPECT_EQ(Count(log, "协议包有异常"), 0) << log;
}

TEST_F(NewsTest, AnUnreadableMessageFileIsSetAsideInTheUserLogAndANewOneTakesTheMessages) {
  std::filesystem::create_directories(m_work.path() / "userdata");
  testing_support::WriteFileBytes(m_work.path() / "userdata" / "FVGroup.db", std::string(3000, 'x'));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(StartAtHome());
  // The login's message is stored in the new file and shown.
  ASSERT_TRUE(PumpUntil([] { return VisibleTip(QString::fromUtf8("系统")) != nullptr; }));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("SQLITE"), std::string::npos);
  std::vector<std::string> aside;
  for (const auto& entry : std::filesystem::directory_iterator(m_work.path() / "userdata"))
    if (entry.path().filename().string().rfind("FVGroup.db.corrupt-", 0) == 0) aside.push_back(entry.path().filename());
  ASSERT_EQ(aside.size(), 1u);
  const std::string log = AppLog();
  const std::size_t line = log.find("moved aside as ");
  ASSERT_NE(line, std::string::npos) << log;
  // SQLite's own name and text for what it found.
  EXPECT_NE(log.rfind("is not a readable database (SQLITE_NOTADB[26]: file is not a database)", line),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(aside[0], line), std::string::npos) << log;
  EXPECT_EQ(testing_support::ReadFileBytes(m_work.path() / "userdata" / aside[0]), std::string(3000, 'x'));
}

}  // namespace
}  // namespace apptest
