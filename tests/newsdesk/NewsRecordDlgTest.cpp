// The record dialog on a real database, driven by mouse events: the class
// tree, the list, the message pane with its links, "清除", the bars and resizing.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "NewsDisplayText.h"
#include "NewsInterface.h"
#include "NewsItem.h"
#include "NewsManager.h"
#include "NewsModule.h"
#include "NewsRecordDlg.h"
#include "NewsStore.h"
#include "RecordViews.h"
#include "PumpEvents.h"
#include "ScreenshotDir.h"
#include "WorkFolder.h"
#include "platform/CodePage.h"
#include "platform/gui/QtText.h"

namespace {

// Literals here are UTF-8 while items carry their texts in the ANSI code page, so whatever goes
// into an item or is compared with one passes through this first.
std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// Plays the host window and keeps the title of each record handed over, in order of arrival, so a
// test can tell one hand-over from two.
class Owner : public platform::gui::MessageTarget {
 public:
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM, platform::gui::LPARAM lParam) override {
    if (message == newsdesk::WM_SHOW_MESSAGE) titles.push_back(reinterpret_cast<const CNewsItem*>(lParam)->GetTitle());
    return 0;
  }
  std::vector<std::string> titles;
};

class RecordDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CNewsInterface* news = CNewsInterface::GetInstance();
    // A fatal failure in SetUp() makes gtest skip the test body, so the tests may rely on an open
    // store for "alice".
    ASSERT_EQ(news->InitNewsInterface((folder.path() / "news.db").c_str(), "alice", &owner), 1);
    newsdesk::TipQueue()->TipWindow().Show(false);
  }
  // The interface is deleted while the folder and the owner given to it still exist, since members
  // are destroyed after TearDown().
  void TearDown() override { delete CNewsInterface::GetInstance(); }
  // Writes straight to the store, past AddNews and the tip queue. Type 1 is stored as unread and
  // type 10 as read. The result is not checked here, so a failed insert shows up only as a missing
  // row in the test.
  void Store(const char* title, const char* classPath, int type = 1, const char* reader = "dialog") {
    CNewsItem item;
    // Ids count up from "1" because the store refuses a second row with the same id.
    item.SetId(std::to_string(++m_id));
    item.type = type;
    item.SetTitle(Ansi(title));
    item.SetContent(Ansi((std::string(title) + " 的正文内容，包含 'quotes' 和 \"双引号\"。").c_str()));
    item.SetRemindType(reader);
    item.SetUrl("http://127.0.0.1/news");
    item.SetClassPath(Ansi(classPath));
    item.SetOccrueTime("2026-12-17 10:00:00");
    newsdesk::Store()->Insert(&item);
  }
  CNewsRecordDlg& Dialog() { return newsdesk::Store()->RecordManager().RecordDialog(); }
  QTreeWidgetItem* Root() { return Dialog().Tree()->topLevelItem(0); }
  // Scrolls first, as visualItemRect() is in viewport coordinates and a click at a point outside
  // the viewport would not hit the item. The click goes to the viewport because that is the widget
  // which receives an item view's mouse events.
  void ClickTreeItem(QTreeWidgetItem* item) {
    QTreeWidget* tree = Dialog().Tree();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
  }
  // Column 2 holds the title. Each row must be filled already: item() is null for rows whose turn
  // has not come, so this suits short lists only.
  std::vector<std::string> ListedTitles() {
    std::vector<std::string> titles;
    for (int row = 0; row < Dialog().List()->rowCount(); ++row)
      titles.push_back(platform::gui::QStringToAnsi(Dialog().List()->item(row, 2)->text()));
    return titles;
  }
  testing_support::WorkFolder folder;
  Owner owner;
  // gtest builds a new fixture for each test, so numbering starts again with each new database.
  int m_id = 0;
};

TEST_F(RecordDialog, EmptyStoreShowsOnlyTheRoot) {
  ASSERT_EQ(CNewsInterface::GetInstance()->ShowRecord(), 1);
  EXPECT_TRUE(Dialog().isVisible());
  EXPECT_EQ(Dialog().windowTitle(), QString::fromUtf8("消息记录"));
  ASSERT_EQ(Dialog().Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(Root()->text(0), QString::fromUtf8("所有消息"));
  EXPECT_EQ(Root()->childCount(), 0);
  EXPECT_EQ(Dialog().List()->rowCount(), 0);
  EXPECT_TRUE(Dialog().Pane()->toPlainText().isEmpty());
}

TEST_F(RecordDialog, TreeFollowsClassPathsAndSelectingABranchListsIt) {
  Store("甲", "通知/系统/");
  Store("乙", "通知/价格/");
  Store("丙", "通知/系统/");
  // "A" and "a" become two branches although the database's prefix search folds ASCII case.
  // "plain" has no separator and so makes no branch; its message is listed under the root only.
  Store("丁", "A/b/");
  Store("戊", "a/b/");
  Store("己", "plain");
  CNewsInterface::GetInstance()->ShowRecord();
  // The clicks below need a shown and laid out window, as item positions are not final before
  // that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  ASSERT_EQ(Root()->childCount(), 3);  // 通知, A, a
  // Branches stand in the order in which their first message was stored, so the first child is 通知
  // and its own first child is 系统.
  QTreeWidgetItem* notices = Root()->child(0);
  EXPECT_EQ(notices->text(0), QString::fromUtf8("通知"));
  // Three messages lie under 通知, but two of them share 系统, which appears once.
  ASSERT_EQ(notices->childCount(), 2);
  EXPECT_EQ(ListedTitles().size(), 6u);
  // Column 4 holds the read state; messages of type 1 start unread.
  EXPECT_EQ(Dialog().List()->item(0, 4)->text(), QString::fromUtf8("未读"));
  SaveShot(Dialog(), QStringLiteral("record-dialog"));

  ClickTreeItem(notices->child(0));
  // The prefix is built from the names below the root down to the item, each followed by a
  // separator. The root's own text is not part of it.
  EXPECT_EQ(CNewsRecordDlg::ClassPrefix(notices->child(0)), Ansi("通知/系统/"));
  // Only the two messages of 通知/系统/ remain; 乙 is in the sibling branch 价格.
  EXPECT_EQ(ListedTitles(), (std::vector<std::string>{Ansi("甲"), Ansi("丙")}));
  // Row 0 is selected and shown: a bold centred title, then the body.
  EXPECT_TRUE(Dialog().Pane()->toPlainText().startsWith(QString::fromUtf8("甲")));
  ClickTreeItem(Root());
  EXPECT_EQ(ListedTitles().size(), 6u);
}

// Grey pixels of the tree's lines in `area` of the tree's viewport.
int LinePixels(QTreeWidget* tree, const QRect& area) {
  // Renders the viewport as it would be painted, so the count sees what the tree really draws and
  // not what its settings say.
  const QImage image = tree->viewport()->grab().toImage();
  int grey = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.rect().contains(x, y) && image.pixelColor(x, y) == QColor(128, 128, 128)) ++grey;
  return grey;
}

// The tree shows lines from each item to its parent and a "+" box before
// each closed branch, and keeps one branch per level open: selecting an item
// opens it and closes the one selected before; opening one closes its
// siblings.
TEST_F(RecordDialog, TreeHasLinesAndOpensOneBranchAtATime) {
  Store("甲", "通知/系统/");
  Store("乙", "通知/价格/");
  Store("丙", "公告/年度/");
  Store("丁", "活动/春季/");
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  // Three top branches, the first with two children, are enough to check both closing rules: by
  // selection and by opening.
  QTreeWidget* tree = Dialog().Tree();
  ASSERT_EQ(Root()->childCount(), 3);
  QTreeWidgetItem* notices = Root()->child(0);
  QTreeWidgetItem* bulletins = Root()->child(1);
  QTreeWidgetItem* events = Root()->child(2);
  EXPECT_TRUE(Root()->isExpanded());

  // Lines in the branch column left of each child of the root, and the
  // closed branch's box with its "+".
  const int step = tree->indentation();
  // indentation() is the width of one level, and an item's rectangle starts right of its branch
  // column. The strip one step wide to the left of the row therefore holds its line and box. More
  // than 4 grey pixels means something was drawn there.
  for (QTreeWidgetItem* item : {notices, bulletins, events}) {
    const QRect row = tree->visualItemRect(item);
    const QRect branch(row.left() - step, row.top(), step, row.height());
    EXPECT_GT(LinePixels(tree, branch), 4) << item->text(0).toStdString();
  }
  // The root needs a strip of its own, so its row has to start at least one step in from the
  // viewport's edge.
  const QRect rootRow = tree->visualItemRect(Root());
  EXPECT_GT(LinePixels(tree, QRect(rootRow.left() - step, rootRow.top(), step, rootRow.height())), 4)
      << "the root has its line and box too";

  ClickTreeItem(notices);
  EXPECT_TRUE(notices->isExpanded()) << "selecting a branch opens it";
  ClickTreeItem(bulletins);
  EXPECT_TRUE(bulletins->isExpanded());
  EXPECT_FALSE(notices->isExpanded()) << "the branch selected before closes";
  // Selecting a child moves the selection away from its parent, which must not count as leaving
  // the branch.
  ClickTreeItem(bulletins->child(0));
  EXPECT_TRUE(bulletins->isExpanded()) << "a branch stays open while an item in it is selected";
  EXPECT_EQ(ListedTitles(), std::vector<std::string>{Ansi("丙")});

  // Opening a branch by its box closes its open sibling; the selection stays.
  const QRect eventsRow = tree->visualItemRect(events);
  // Half a step left of the row is the middle of the branch column, where the box is. With an
  // indentation of 20 the click lands 10 pixels before the text, which toggles the branch without
  // selecting the item.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(eventsRow.left() - step / 2, eventsRow.center().y()));
  EXPECT_TRUE(events->isExpanded());
  EXPECT_FALSE(bulletins->isExpanded());
  // The current item is now hidden inside a closed branch and still stays current, so the list
  // does not change either.
  EXPECT_EQ(tree->currentItem(), bulletins->child(0));
  // No mouse is involved here, so closing the siblings has to follow from the expansion itself and
  // not from the handling of a click.
  notices->setExpanded(true);
  EXPECT_FALSE(events->isExpanded());
  SaveShot(Dialog(), QStringLiteral("record-dialog-tree"));
}

// The row under the mouse is highlighted as the mouse moves over the list;
// resting there selects nothing; leaving the list ends the highlight.
TEST_F(RecordDialog, ListRowsHighlightUnderTheMouse) {
  Store("甲", "a/");
  Store("乙", "a/");
  Store("丙", "a/");
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  // The dialog hands out its list as a plain table; HotRow() needs the derived class, and the cast
  // holds only as long as the dialog creates that class.
  auto* list = static_cast<CNewsListCtrl*>(Dialog().List());
  ASSERT_EQ(list->rowCount(), 3);
  // Row 0 is selected from the start and so has colours of its own. The colour check below
  // therefore compares rows 1 and 2, neither of which is selected.
  ASSERT_EQ(list->currentRow(), 0);
  const QPoint overSecond = list->visualItemRect(list->item(1, 2)).center();
  // Built by hand with no button down and sent directly, so the result is there as soon as
  // sendEvent() returns and the real cursor plays no part.
  QMouseEvent move(QEvent::MouseMove, overSecond, list->viewport()->mapToGlobal(overSecond), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  EXPECT_EQ(list->HotRow(), 1);
  EXPECT_EQ(list->currentRow(), 0) << "a resting mouse selects nothing";
  // Every cell of the hot row is tinted; the third row is not.
  const QImage image = list->viewport()->grab().toImage();
  for (int column = 0; column < 5; ++column) {
    // The samples lie two pixels in from each cell's corner, past its border. They are taken at
    // the same place in both rows, so only the background can make them differ in an otherwise
    // equal pair.
    const QRect hot = list->visualRect(list->model()->index(1, column));
    const QRect plain = list->visualRect(list->model()->index(2, column));
    EXPECT_NE(image.pixelColor(hot.left() + 2, hot.top() + 2), image.pixelColor(plain.left() + 2, plain.top() + 2))
        << "column " << column;
  }
  SaveShot(Dialog(), QStringLiteral("record-dialog-hot-row"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(list->viewport(), &leave);
  // -1 stands for no row under the mouse.
  EXPECT_EQ(list->HotRow(), -1);
}

TEST_F(RecordDialog, WebMessageShowsTwoLinksThatHandTheRecordOver) {
  Store("网页消息#1", "a/", 1, "web");
  Store("普通消息", "a/", 1, "dialog");
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  CRichEditCtrlGS* pane = Dialog().Pane();
  // Without a selection there is nothing that could be a link, so the answer starts at 0.
  EXPECT_EQ(pane->IsSelectionLink(), 0);
  pane->selectAll();
  EXPECT_EQ(pane->IsSelectionLink(), 1);  // both lines are links
  EXPECT_EQ(pane->document()->blockCount(), 3);
  QTextCursor at(pane->document());
  // Position 2 lies within the text of the first link. cursorRect() answers in viewport
  // coordinates, which is what the mouse events below expect.
  at.setPosition(2);
  // The record goes to the host as the button goes down, once.
  QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(at).center());
  EXPECT_EQ(owner.titles, std::vector<std::string>{Ansi("网页消息#1")});
  QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, pane->cursorRect(at).center());
  // Still one entry: the release must not hand the record over a second time.
  EXPECT_EQ(owner.titles, std::vector<std::string>{Ansi("网页消息#1")});
  SaveShot(Dialog(), QStringLiteral("record-dialog-web"));

  // The second row: a dialog message, bold title, no links.
  QTableWidget* list = Dialog().List();
  // Selecting the row replaces the content of the pane, so the link formatting of the web message
  // has to be gone from the new text.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1, 2)).center());
  pane->selectAll();
  EXPECT_EQ(pane->IsSelectionLink(), 0);
  QTextCursor title(pane->document());
  // charFormat() describes the character before the cursor, so position 1 reads the first letter
  // of the title.
  title.setPosition(1);
  EXPECT_GE(title.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(RecordDialog, ClearDeletesTheReadMessagesOfTheSelectedBranchOnly) {
  // Type 10 is stored as read and type 1 as unread, which gives branch "a" one message of each
  // kind and branch "b" a read one.
  Store("read a", "a/", 10);
  Store("unread a", "a/", 1);
  Store("read b", "b/", 10);
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  // Narrows the list to "a/", and with it what the button may delete.
  ClickTreeItem(Root()->child(0));
  QTest::mouseClick(Dialog().ClearButton(), Qt::LeftButton);
  // Back at the root, listing what is left.
  EXPECT_EQ(Dialog().Tree()->currentItem(), Root());
  EXPECT_EQ(ListedTitles(), (std::vector<std::string>{"unread a", "read b"}));
  // With the root selected every class is covered, so "read b" goes too, while "unread a" survives
  // both clicks.
  QTest::mouseClick(Dialog().ClearButton(), Qt::LeftButton);
  EXPECT_EQ(ListedTitles(), std::vector<std::string>{"unread a"});
}

TEST_F(RecordDialog, ResizingKeepsThePanesAttachedAndHasAMinimum) {
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  const QSize start = Dialog().size();
  // Taken before the resize, so each later geometry can be stated as the old one with single edges
  // moved.
  const QRect list = Dialog().List()->geometry(), pane = Dialog().Pane()->geometry(),
              tree = Dialog().Tree()->geometry();
  const int lastColumn = Dialog().List()->columnWidth(4);
  Dialog().resize(start + QSize(40, 30));
  QApplication::processEvents();
  // The list takes extra width but no height, the pane takes both, and the tree takes height only.
  // adjusted() moves the right and bottom edges here and leaves the top left corner where it was.
  EXPECT_EQ(Dialog().List()->geometry(), list.adjusted(0, 0, 40, 0));
  EXPECT_EQ(Dialog().Pane()->geometry(), pane.adjusted(0, 0, 40, 30));
  EXPECT_EQ(Dialog().Tree()->geometry(), tree.adjusted(0, 0, 0, 30));
  // The last column takes up all the added width; the others keep theirs.
  EXPECT_EQ(Dialog().List()->columnWidth(4), lastColumn + 40);
  // The least size is the size at opening less 50 each way, so a dialog that opened 600 wide can
  // shrink to 550.
  EXPECT_EQ(Dialog().minimumSize(), start - QSize(50, 50));
}

TEST_F(RecordDialog, VerticalBarMovesThePanesAndStaysAwayFromTheEdges) {
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  CSplitterControl& bar = Dialog().VerticalBar();
  const QRect tree = Dialog().Tree()->geometry(), list = Dialog().List()->geometry();
  const QRect button = Dialog().ClearButton()->geometry();
  // The bar's centre is what its limits are measured by, so it is noted in the dialog's
  // coordinates. The start point of the drag is in the bar's own.
  const int before = bar.geometry().center().x();
  const QPoint start = bar.rect().center();
  QTest::mousePress(&bar, Qt::LeftButton, {}, start);
  // Far more than the bar can travel, so it has to stop at its left limit, with its centre 50 from
  // the dialog's edge.
  QTest::mouseMove(&bar, start + QPoint(-500, 0));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, start + QPoint(-500, 0));
  EXPECT_EQ(bar.geometry().center().x(), 50);
  // Negative when the bar moves left. From 180 to 50 gives -130: the tree's right edge and the
  // list's left edge both move 130 to the left, so the tree gets narrower and the list wider by
  // the same amount, and the button moves as a whole.
  const int d = 50 - before;
  EXPECT_EQ(Dialog().Tree()->geometry(), tree.adjusted(0, 0, d, 0));
  EXPECT_EQ(Dialog().List()->geometry(), list.adjusted(d, 0, 0, 0));
  EXPECT_EQ(Dialog().ClearButton()->geometry(), button.translated(d, 0));
  // To the right no further than keeps "清除" whole and the list 50 wide.
  QTest::mousePress(&bar, Qt::LeftButton, {}, bar.rect().center());
  QTest::mouseMove(&bar, bar.rect().center() + QPoint(5000, 0));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center() + QPoint(5000, 0));
  const QRect clear = Dialog().ClearButton()->geometry();
  // QRect::right() is the last pixel inside, hence the 1; the 4 is the margin kept free. In a
  // dialog 600 wide the button may reach 595.
  EXPECT_LE(clear.right(), Dialog().width() - 1 - 4);
  EXPECT_GE(Dialog().List()->width(), 50);
  // At least one limit is met exactly, which rules out a bar that stops too early.
  EXPECT_TRUE(clear.right() == Dialog().width() - 1 - 4 || Dialog().List()->width() == 50)
      << "the bar stops at the first of the two limits";
}

TEST_F(RecordDialog, BarsAtTheirLimitsAndAnyResizeKeepEverythingInTheDialog) {
  CNewsInterface::GetInstance()->ShowRecord();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  // Both sizes are noted before the first step, as the later cases return to them by name.
  const QSize start = Dialog().size(), least = Dialog().minimumSize();
  CSplitterControl& vertical = Dialog().VerticalBar();
  CSplitterControl& horizontal = Dialog().HorizontalBar();
  // Where the panes' inner edges and "清除" stand from the bars.
  const auto Offsets = [&] {
    const int x = vertical.geometry().left(), y = horizontal.geometry().top();
    // The first four values are horizontal distances from the vertical bar, the last two vertical
    // distances from the horizontal bar. They do not depend on where the bars stand, so they must
    // stay equal after each step.
    return std::vector<int>{Dialog().Tree()->geometry().right() - x, Dialog().List()->geometry().left() - x,
                            Dialog().Pane()->geometry().left() - x, Dialog().ClearButton()->geometry().left() - x,
                            Dialog().List()->geometry().bottom() - y, Dialog().Pane()->geometry().top() - y};
  };
  const std::vector<int> first = Offsets();
  // Press, move and release are all in the bar's own coordinates as they were at the press. A
  // distance of 5000 is beyond any size used here, so the bar ends at its limit.
  auto drag = [](CSplitterControl& bar, QPoint by) {
    const QPoint from = bar.rect().center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(&bar, from + by);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, from + by);
  };
  // A step drags a bar as far as it goes, or sizes the dialog; each case's
  // state carries over into the next.
  struct Step {
    // Null for a step that sizes the dialog; then only `size` is used, otherwise only `by`.
    CSplitterControl* bar;
    QPoint by;
    QSize size;
  };
  const QPoint right(5000, 0), left(-5000, 0), down(0, 5000), up(0, -5000);
  const QSize large = start + QSize(600, 400);
  auto size = [](QSize to) { return Step{nullptr, {}, to}; };
  const Step toRight{&vertical, right, {}}, toLeft{&vertical, left, {}}, toBottom{&horizontal, down, {}},
      toTop{&horizontal, up, {}};
  // Shrinking after a drag is the hard case. In a dialog 600 wide the button may end at 595. At
  // the least width of 550 the last pixel is 549, so a bar that stayed put would leave the button
  // 46 pixels outside. The bars have to move back along with the edge.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"vertical bar at its right limit, then the least size", {toRight, size(least)}},
      {"vertical bar at its left limit, then the least size", {size(start), toLeft, size(least)}},
      {"horizontal bar at its lower limit, then the least size", {size(start), toBottom, size(least)}},
      {"horizontal bar at its upper limit, then the least size", {size(start), toTop, size(least)}},
      {"a large dialog, both bars at their right and lower limits, then the least size",
       {size(large), toRight, toBottom, size(least)}},
      {"the least size, both bars at their limits, larger, then the least size again",
       {size(least), toRight, toBottom, size(large), toRight, toBottom, size(least), size(start)}},
      {"width and height alone", {toRight, toBottom, size({least.width(), start.height()}),
                                  size({start.width(), least.height()}), size(least)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Step& step : c.steps) {
      if (step.bar) {
        drag(*step.bar, step.by);
      } else {
        Dialog().resize(step.size);
        // Lets the resize reach the panes before anything is measured.
        QApplication::processEvents();
      }
      // Names the size in each failure, because the case name alone does not tell which step
      // failed.
      SCOPED_TRACE(testing::Message() << "at " << Dialog().width() << " x " << Dialog().height());
      // rect() starts at 0,0 and child geometries are relative to the dialog, so the two can be
      // compared directly.
      const QRect inside = Dialog().rect();
      const struct {
        const char* what;
        QWidget* widget;
      } parts[] = {{"tree", Dialog().Tree()},      {"list", Dialog().List()},   {"pane", Dialog().Pane()},
                   {"清除", Dialog().ClearButton()}, {"vertical bar", &vertical}, {"horizontal bar", &horizontal}};
      for (const auto& part : parts) {
        const QRect at = part.widget->geometry();
        EXPECT_TRUE(inside.contains(at)) << part.what << " at " << at.x() << "," << at.y() << " " << at.width()
                                         << " x " << at.height();
      }
      for (QWidget* pane : {static_cast<QWidget*>(Dialog().Tree()), static_cast<QWidget*>(Dialog().List()),
                            static_cast<QWidget*>(Dialog().Pane())}) {
        // Staying inside is not enough, since a pane squeezed to nothing would pass that check.
        // Each must keep a usable size.
        EXPECT_GE(pane->width(), 40);
        EXPECT_GE(pane->height(), 40);
      }
      // The bars still sit between their panes as they did at first.
      EXPECT_EQ(Offsets(), first);
    }
  }
  Dialog().resize(least);
  QApplication::processEvents();
  SaveShot(Dialog(), QStringLiteral("record-dialog-least-size"));
}

TEST_F(RecordDialog, TenMegabyteTitleWithoutBlanksOpensAtOnceAndShowsCut) {
  CNewsItem item;
  item.SetId("huge");
  item.type = 1;
  // 10 << 20 is 10,485,760 bytes without a blank, so the text offers no place to break a line.
  item.SetTitle(std::string(10 << 20, 'T'));
  item.SetContent(std::string(10 << 20, 'c'));
  item.SetRemindType("dialog");
  item.SetClassPath("big/");
  item.SetOccrueTime("2026-12-17 10:00:00");
  ASSERT_EQ(newsdesk::Store()->Insert(&item), 1);
  Store("web one", "big/", 1, "web");
  ASSERT_EQ(CNewsInterface::GetInstance()->ShowRecord(), 1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
  // Forces a full paint, so the cost of laying out the long title falls within the test.
  Dialog().grab();
  // The second row (a web message: two links), then back to the first.
  Dialog().List()->setCurrentCell(1, 0);
  // Fills the pane with the huge message a second time, after the web message has replaced it.
  Dialog().List()->setCurrentCell(0, 0);
  Dialog().grab();
  // Shown cut (the whole title took over six minutes of layout), kept whole.
  const QString title = Dialog().List()->item(0, 2)->text();
  // Each "T" is one byte and one character, so the cut title has kDisplayLineBytes characters, and
  // the 1 is the ellipsis checked in the next line.
  EXPECT_EQ(title.size(), qsizetype(newsdesk::kDisplayLineBytes) + 1);
  EXPECT_TRUE(title.endsWith(QChar(0x2026)));
  // The pane holds the cut title and the cut body; 16 leaves room for ellipses and line breaks.
  EXPECT_LT(Dialog().Pane()->toPlainText().size(), qsizetype(newsdesk::kDisplayLineBytes + newsdesk::kDisplayTextBytes + 16));
  EXPECT_TRUE(Dialog().Pane()->toPlainText().startsWith(QStringLiteral("TTTT")));
  CNewsItem* stored = newsdesk::Store()->RecordManager().GetAt(0);
  ASSERT_NE(stored, nullptr);
  // The cut applies to display only; the record itself keeps all its bytes.
  EXPECT_EQ(stored->GetTitle().size(), std::size_t(10 << 20));
  SaveShot(Dialog(), QStringLiteral("record-dialog-huge-title"));
}

TEST_F(RecordDialog, ThousandsOfMessagesAreListedOverSeveralTurnsAndANewLoadDropsTheRest) {
  const int count = 2500;
  {
    // The rows go in through a separate connection and in one transaction, which spares a commit
    // for each of the 2500.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() / "news.db").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      // There is no column list, so the values must follow the table's own column order. The
      // account has to be "alice", the one SetUp() opened, or the rows would not be listed. Rows 0
      // to 1799 get class bulk/a/ and the other 700 get bulk/b/.
      const std::string row = "insert into dbMsgRecord values ('" + std::to_string(i) + "', 'alice', 1, 'm" +
                              std::to_string(i) + "', 'c', 'dialog', '', '" + (i < 1800 ? "bulk/a/" : "bulk/b/") +
                              "', '2026-12-17 10:00:00', 0)";
      ASSERT_EQ(sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ASSERT_EQ(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  QTableWidget* list = Dialog().List();
  CNewsInterface::GetInstance()->ShowRecord();
  // Back in the event loop with every row there and only the first turn's
  // filled: the window answers while the rest are listed.
  ASSERT_EQ(list->rowCount(), count);
  // The first turn fills rows 0 to kListRowsPerTurn - 1. item() answers null for the row after
  // that, which exists but has no cells yet.
  EXPECT_NE(list->item(CNewsManager::kListRowsPerTurn - 1, 2), nullptr);
  EXPECT_EQ(list->item(CNewsManager::kListRowsPerTurn, 2), nullptr);
  // Rows are filled from the top, so the last cell of the last row marks the end of the work.
  ASSERT_TRUE(testing_support::PumpUntil([&] { return list->item(count - 1, 4) != nullptr; }));
  for (const int row : {0, 999, 1000, 2001, count - 1}) {
    // Column 0 counts from 1 while the titles count from 0: row 999 shows "1000" and "m999". A gap
    // or a repeat between two turns would break this pairing.
    EXPECT_EQ(list->item(row, 0)->text(), QString::number(row + 1));
    EXPECT_EQ(list->item(row, 2)->text(), QStringLiteral("m%1").arg(row));
  }

  // Opened again and, before its rows are all listed, another load: the
  // turns still to come belong to records that are gone and do nothing (the
  // sanitizer build sees any touch of them).
  CNewsInterface::GetInstance()->ShowRecord();
  // Replaces the records while turns for the former 2500 are still waiting. Going on with row
  // 2000, say, would then reach past the 1800 records now held.
  newsdesk::Store()->LoadAll("bulk/a/");
  newsdesk::Store()->RecordManager().FillList();
  ASSERT_EQ(list->rowCount(), 1800);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return list->item(1799, 4) != nullptr; }));
  bool turned = false;
  // Two zero timers, one started from the other, let the event loop go round further, so a
  // leftover turn of the old list gets its chance to run before the final checks.
  QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { turned = true; }); });
  ASSERT_TRUE(testing_support::PumpUntil([&] { return turned; }));
  EXPECT_EQ(list->rowCount(), 1800);
  for (const int row : {0, 1000, 1799}) EXPECT_EQ(list->item(row, 2)->text(), QStringLiteral("m%1").arg(row));
}

TEST_F(RecordDialog, DestroyedOnceWhateverTheOrder) {
  {
    // An unrelated widget that is destroyed while the dialog is shown; its end must not take the
    // dialog with it.
    QWidget frame;
    CNewsInterface::GetInstance()->ShowRecord();
  }
  // Deletes the interface with the dialog still open. The Init that follows has to build
  // everything anew on the same file, and TearDown() deletes that second set.
  delete CNewsInterface::GetInstance();
  ASSERT_EQ(CNewsInterface::GetInstance()->InitNewsInterface((folder.path() / "news.db").c_str(), "alice", &owner),
            1);
}

}  // namespace
