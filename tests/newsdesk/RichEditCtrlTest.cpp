// The formatted text control: appended formats, links with keys clicked by
// the mouse, the context menu, bold toggling, and server text kept plain.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <string>

#include "RichEditCtrlGS.h"
#include "ScreenshotDir.h"
#include "platform/CodePage.h"

namespace {

using platform::gui::RGB;

// Literals in this source are UTF-8, while the tests hand the control converted bytes; results are
// compared with the same literal read through QString::fromUtf8.
std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// Takes the zero-based index of a character. QTextCursor::charFormat describes the character
// before the cursor, hence the + 1: index 3 puts the cursor at 4 and reads the fourth character.
QTextCharFormat FormatAt(CRichEditCtrlGS& edit, int position) {
  QTextCursor cursor(edit.document());
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

// Each test gets its own empty control. It has a fixed size and is really shown, because the mouse
// tests turn text positions into viewport points.
class RichEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.resize(360, 200);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  }
  CRichEditCtrlGS edit;
};

TEST_F(RichEdit, AppendTextUsesSizeStepColourAndFace) {
  edit.AppendText(Ansi("九号"), RGB(10, 20, 30), 0, false, nullptr);
  edit.AppendText(Ansi("十一号"), RGB(0, 0, 0), 2, false, "Arial");
  EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("九号十一号"));
  // The first run is characters 0 and 1, the second 2 to 4, so indexes 0 and 3 fall in different
  // runs. Size step 0 gives 9 points and step 2 gives 11; a null face gives the default one.
  const QTextCharFormat first = FormatAt(edit, 0), second = FormatAt(edit, 3);
  EXPECT_DOUBLE_EQ(first.fontPointSize(), 9.0);
  EXPECT_EQ(first.fontFamilies().toStringList().value(0), QString::fromUtf8("宋体"));
  EXPECT_EQ(first.foreground().color(), QColor(10, 20, 30));
  EXPECT_DOUBLE_EQ(second.fontPointSize(), 11.0);
  EXPECT_EQ(second.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
  EXPECT_EQ(edit.textCursor().position(), 5);
}

TEST_F(RichEdit, ServerTextStaysPlainCharacters) {
  // HTML, RTF, entities and an anchor whose href has the "#key#key" form that InsertLink writes.
  // Each must come out character for character.
  const char* hostile[] = {"<img src=\"http://127.0.0.1:9/x.png\">", "{\\rtf1\\ansi \\b bold\\b0}",
                           "&lt;<b>x</b>", "<a href='#1#1'>fake</a>"};
  QString expected;
  for (const char* text : hostile) {
    edit.AppendText(text, RGB(0, 0, 0), 0, false, nullptr);
    expected += QString::fromLatin1(text);
  }
  // A link's visible text gets the same treatment: the tags stay in it as characters, and only the
  // link's own format makes it an anchor.
  edit.InsertLink("<script>alert(1)</script>", "k");
  expected += QStringLiteral("<script>alert(1)</script>");
  EXPECT_EQ(edit.toPlainText(), expected);
  // Nothing turned into an image or an anchor but the one link we made.
  int anchors = 0;
  // A fragment is a run of characters sharing one format, so a link counts once however long its
  // text is.
  for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
      if (it.fragment().charFormat().isAnchor()) ++anchors;
    }
  EXPECT_EQ(anchors, 1);
}

TEST_F(RichEdit, LinkShowsOnlyItsTextAndReportsItsKeyWhenClicked) {
  std::string clicked;
  edit.SetLinkHandler([&](const std::string& key) { clicked = key; });
  edit.AppendText(Ansi("标题之前 "), RGB(0, 0, 0), 0, false, nullptr);
  QTextCursor end(edit.document());
  end.movePosition(QTextCursor::End);
  edit.setTextCursor(end);
  edit.InsertLink(Ansi("标题"), "3");
  EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("标题之前 标题"));
  // The text before the link is five characters with its space, so the link's two characters have
  // indexes 5 and 6.
  const QTextCharFormat link = FormatAt(edit, 5);
  EXPECT_TRUE(link.isAnchor());
  EXPECT_EQ(link.anchorHref(), QStringLiteral("#3#3"));
  EXPECT_DOUBLE_EQ(link.fontPointSize(), 11.0);
  EXPECT_EQ(link.foreground().color(), QColor(Qt::black));

  // Find the link on screen and click it.
  QTextCursor at(edit.document());
  // Position 6 lies between the link's two characters, which keeps the point inside the link and
  // off its edges.
  at.setPosition(6);
  const QPoint point = edit.cursorRect(at).center();
  EXPECT_EQ(edit.LinkKeyAt(point), "3");
  // It acts as the button goes down, and once: the release adds nothing.
  QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, point);
  EXPECT_EQ(clicked, "3");
  // Emptied so that a second report, made on release, would show up.
  clicked.clear();
  QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, point);
  EXPECT_TRUE(clicked.empty());
  // A press elsewhere that ends on the link is no click of it.
  QTextCursor before(edit.document());
  // Position 1 is in the plain text before the link, so only the release happens over the link.
  before.setPosition(1);
  QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(before).center());
  QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, point);
  EXPECT_TRUE(clicked.empty());
  // Plain text is no link.
  at.setPosition(1);
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, edit.cursorRect(at).center());
  EXPECT_TRUE(clicked.empty());
  edit.AppendText(Ansi("\n正文：今晚系统维护，<b>不是标记</b>。"), RGB(12, 78, 124), 1, false, nullptr);
  SaveShot(edit, QStringLiteral("richedit-link"));
}

TEST_F(RichEdit, ContextMenuEnablesOnlyCopyWithASelectionAndSelectAll) {
  edit.AppendText("some text", RGB(0, 0, 0), 0, false, nullptr);
  QTextCursor none(edit.document());
  edit.setTextCursor(none);
  // Builds a new menu on each call, so the enabled state reflects the selection at that moment,
  // and deletes it afterwards. Returns the command ids of the enabled entries in menu order, and
  // checks that there are seven entries whether enabled or not.
  auto enabledIds = [&] {
    std::unique_ptr<QMenu> menu(edit.BuildContextMenu());
    std::vector<int> ids;
    int items = 0;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      ++items;
      if (action->isEnabled()) ids.push_back(action->data().toInt());
    }
    EXPECT_EQ(items, 7);
    return ids;
  };
  EXPECT_EQ(enabledIds(), std::vector<int>{ID_RICH_SELECTALL});
  // Runs the command by the id its menu entry carries, without opening the menu.
  edit.OnCommand(ID_RICH_SELECTALL);
  EXPECT_EQ(edit.textCursor().selectedText(), QStringLiteral("some text"));
  EXPECT_EQ(enabledIds(), (std::vector<int>{ID_RICH_COPY, ID_RICH_SELECTALL}));
}

TEST_F(RichEdit, RightClickOpensTheMenu) {
  edit.AppendText("text", RGB(0, 0, 0), 0, false, nullptr);
  QStringList shown;
  // Set before the event is sent, because the entries are compared as soon as sendEvent returns:
  // the callback has to run while the menu is up, read it and close it. If no menu is up by then,
  // the list stays empty and the comparison fails.
  QTimer::singleShot(100, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) shown << action->text();
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(edit.viewport(), &event);
  EXPECT_EQ(shown, (QStringList{"&Undo", "&Cut", "C&opy", "&Paste", "C&lear", "Select &All", "Select &Font"}));
}

TEST_F(RichEdit, ToggleBoldOnMixedThenUniformSelection) {
  edit.AppendText("plain ", RGB(0, 0, 0), 0, false, nullptr);
  edit.AppendText("bold", RGB(0, 0, 0), 0, false, nullptr);
  QTextCursor cursor(edit.document());
  // "plain " fills positions 0 to 6 and "bold" 6 to 10, so this selects just the second word.
  cursor.setPosition(6);
  cursor.setPosition(10, QTextCursor::KeepAnchor);
  edit.setTextCursor(cursor);
  edit.ToggleSelectionBold();
  EXPECT_EQ(edit.IsSelectionBold(), 1);
  cursor.setPosition(0);
  cursor.setPosition(10, QTextCursor::KeepAnchor);
  edit.setTextCursor(cursor);
  // Half of the selection is bold now: -1 means mixed, 1 all bold, 0 none.
  EXPECT_EQ(edit.IsSelectionBold(), -1);
  // From a mixed selection the toggle makes everything bold; only a uniformly bold one is turned
  // back.
  edit.ToggleSelectionBold();
  EXPECT_EQ(edit.IsSelectionBold(), 1);
  edit.ToggleSelectionBold();
  EXPECT_EQ(edit.IsSelectionBold(), 0);
  edit.ToggleSelectionLink();
  EXPECT_EQ(edit.IsSelectionLink(), 1);
  edit.AlignCenter();
  // Alignment flags also hold vertical bits, so they are masked off before the comparison.
  EXPECT_EQ(edit.document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

}  // namespace
