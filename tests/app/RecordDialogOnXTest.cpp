// The message record dialog under a real window manager, clicked as a user
// clicks: the X server's pointer (xdotool) on a class's label below an open
// class. The tree closes the open class and opens the clicked one; whatever
// that does to the rows, the class shown selected is the one listed, and
// "清除" deletes the read messages of that class, and of no other, from the
// store.
#include <sqlite3.h>

#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <set>
#include <string>

#include "AppTestSupport.h"
#include "Screenshots.h"
#include "NewsInterface.h"

namespace apptest {
namespace {

class RecordDialogOnX : public ClientTest {
 protected:
  static QWidget* ShownRecordDialog() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowTitle() == QString::fromUtf8("消息记录") && window->isVisible()) return window;
    return nullptr;
  }
  // A message of `classPath` (UTF-8), read (type 10) or unread (type 1).
  static void AddNews(const char* title, const char* classPath, bool read) {
    CNewsInterface::GetInstance()->AddNews(read ? 10 : 1, title, "content", "dialog", "", Ansi(classPath).c_str(),
                                           "2999-01-01 10:00:00");
  }
  // The classes of the stored messages of the demo account, "read"/"unread"
  // first ("read 公告/系统/"), in UTF-8; empty when the file is busy.
  std::multiset<std::string> StoredClasses() const {
    std::multiset<std::string> classes;
    sqlite3* db = nullptr;
    const std::string path = (m_work.path() / "userdata" / "FVGroup.db").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 1000);
      sqlite3_stmt* query = nullptr;
      sqlite3_prepare_v2(db, "select isRead, class from dbMsgRecord where user = 'demo' and title like 'rec%'", -1,
                         &query, nullptr);
      while (query && sqlite3_step(query) == SQLITE_ROW) {
        const auto* cls = reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        classes.insert(std::string(sqlite3_column_int(query, 0) == 1 ? "read " : "unread ") +
                       platform::AnsiToUtf8Text(cls ? cls : ""));
      }
      sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return classes;
  }
  // Clicks the middle of `widget`'s `point` with the X server's pointer.
  static void ClickOnScreen(QWidget* widget, QPoint point) {
    const QPoint at = widget->mapToGlobal(point);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  }
  // The class path a tree item stands for (UTF-8): its texts from the root's
  // child down, each followed by "/".
  static std::string ClassOf(const QTreeWidgetItem* item) {
    std::string path;
    for (; item && item->parent(); item = item->parent()) path = item->text(0).toStdString() + "/" + path;
    return path;
  }
  static void SaveScreen(const char* name) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(testing_support::SaveScreenshot(screen, QString::fromUtf8(name)));
  }
  static QTreeWidgetItem* Child(QTreeWidgetItem* item, const char* text) {
    for (int i = 0; i < item->childCount(); ++i)
      if (item->child(i)->text(0) == QString::fromUtf8(text)) return item->child(i);
    return nullptr;
  }
};

TEST_F(RecordDialogOnX, ClickingAClassBelowAnOpenOneSelectsListsAndClearsThatClass) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  ASSERT_TRUE(StartAtHome());
  AddNews("rec spring", "活动/春季/", true);
  AddNews("rec summer", "活动/夏季/", true);
  AddNews("rec autumn", "活动/秋季/", true);
  AddNews("rec upkeep", "公告/系统/", true);
  AddNews("rec sale read", "公告/促销/", true);
  AddNews("rec sale unread", "公告/促销/", false);
  AddNews("rec other", "其他/", true);
  ASSERT_TRUE(PumpUntil([&] { return StoredClasses().size() == 7; }, 20000));
  const std::multiset<std::string> before = StoredClasses();

  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  QWidget* record = ShownRecordDialog();
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(record));
  auto* tree = record->findChild<QTreeWidget*>(QStringLiteral("3003"));
  auto* list = record->findChild<QTableWidget*>(QStringLiteral("3001"));
  auto* clear = record->findChild<QPushButton*>(QStringLiteral("3002"));
  ASSERT_TRUE(tree && list && clear);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  QTreeWidgetItem* events = Child(root, "活动");
  QTreeWidgetItem* notices = Child(root, "公告");
  ASSERT_TRUE(events && notices);

  // One class open: 活动 with its three children between it and 公告.
  ClickOnScreen(tree->viewport(), tree->visualItemRect(events).center());
  ASSERT_TRUE(PumpUntil([&] { return tree->currentItem() == events && events->isExpanded(); }, 10000));
  ASSERT_EQ(tree->visualItemRect(notices).top() - tree->visualItemRect(events).top(),
            4 * tree->visualItemRect(events).height());

  // The label of 公告: 活动 closes and 公告 opens, the rows move under the
  // pointer; 公告 is what shows selected and what is listed.
  ClickOnScreen(tree->viewport(), tree->visualItemRect(notices).center());
  ASSERT_TRUE(PumpUntil([&] {
    return notices->isExpanded() && !events->isExpanded() && QGuiApplication::mouseButtons() == Qt::NoButton;
  }, 10000));
  EXPECT_EQ(tree->currentItem(), notices);
  ASSERT_EQ(tree->selectedItems().size(), 1);
  QTreeWidgetItem* shown = tree->selectedItems().front();
  EXPECT_EQ(shown, notices) << "shown selected: " << shown->text(0).toStdString();
  EXPECT_EQ(list->rowCount(), 3);
  SaveScreen("record-dialog-clicked-below-open-class");

  // 清除 takes the read messages of the class shown selected, and only those.
  const std::string prefix = ClassOf(shown);
  ClickOnScreen(clear, clear->rect().center());
  std::multiset<std::string> expected;
  for (const std::string& row : before)
    if (row.rfind("read " + prefix, 0) != 0) expected.insert(row);
  ASSERT_NE(expected.size(), before.size()) << "the class shown selected has read messages";
  EXPECT_TRUE(PumpUntil([&] { return StoredClasses() == expected; }, 20000));
  EXPECT_EQ(StoredClasses(), expected);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)) << "back at the root";
}

}  // namespace
}  // namespace apptest
