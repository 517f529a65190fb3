#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>

#include <string>

#include "SecureEdit.h"
#include "platform/CodePage.h"

namespace {

// A shown, focused password field, typed into through real key events.
class SecureEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit.PreSubclassWindow();
    edit.show();
    edit.activateWindow();
    edit.setFocus();
  }

  void Type(const char* keys) { QTest::keyClicks(&edit, QString::fromUtf8(keys)); }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&edit, key, modifiers); }
  void Commit(const char* utf8) {
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8(utf8));
    QApplication::sendEvent(&edit, &event);
  }
  void CaretAt(int position) {
    Key(Qt::Key_Home);
    for (int i = 0; i < position; ++i) Key(Qt::Key_Right);
  }
  // Shows one star per byte of the real text, and only stars.
  void ExpectShown(const std::string& real) {
    EXPECT_EQ(edit.GetRealText(), real);
    EXPECT_EQ(edit.text(), QString(static_cast<int>(real.size()), u'*'));
  }

  CSecureEdit edit;
};

const std::string kZhong = "\xD6\xD0";  // 中 in code page 936
const std::string kWen = "\xCE\xC4";    // 文

TEST_F(SecureEditTest, TypedCharactersLandAtTheCaretAndTheFieldShowsStars) {
  Type("abc");
  ExpectShown("abc");
  EXPECT_EQ(edit.cursorPosition(), 3);

  CaretAt(1);
  Type("x");  // the worked example: a, x, bc
  ExpectShown("axbc");
  EXPECT_EQ(edit.cursorPosition(), 2) << "the caret stays after the typed character";

  Key(Qt::Key_Home);
  Type("0");
  Key(Qt::Key_End);
  Type("9");
  ExpectShown("0axbc9");
}

TEST_F(SecureEditTest, AnInputMethodCharacterIsTwoStarsAndItsTwoBytes) {
  Type("ab");
  CaretAt(1);
  Commit("\xE4\xB8\xAD");  // 中
  ExpectShown("a" + kZhong + "b");
  EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST_F(SecureEditTest, ACommitOfSeveralCharactersKeepsThemAll) {
  Type("pw");
  Commit("\xE4\xB8\xAD\xE6\x96\x87x");  // 中文x in one commit
  ExpectShown("pw" + kZhong + kWen + "x");
}

// GBK lead bytes run from 0x81: characters outside GB2312 stay whole too.
TEST_F(SecureEditTest, ACharacterWithALowLeadByteKeepsBothBytes) {
  Commit("\xE4\xB8\x82");  // 丂, 0x81 0x40
  ExpectShown("\x81\x40");
}

TEST_F(SecureEditTest, ReplacingASelection) {
  struct Case {
    const char* name;
    int selectFrom;
    int selectCount;
    const char* typed;
    std::string expected;
  };
  const Case cases[] = {
      {"one by one", 1, 1, "X", "aXcde"},
      {"several by one", 1, 3, "X", "aXe"},
      {"one by a star", 2, 1, "*", "ab*de"},
      {"several by a star", 0, 2, "*", "*cde"},
      {"all by one", 0, 5, "z", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit.SetRealText("abcde");
    CaretAt(c.selectFrom);
    for (int i = 0; i < c.selectCount; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
    Type(c.typed);
    ExpectShown(c.expected);
  }
}

TEST_F(SecureEditTest, ASelectionReplacedThroughTheInputMethod) {
  edit.SetRealText("abcd");
  CaretAt(1);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Commit("\xE4\xB8\xAD");
  ExpectShown("a" + kZhong + "d");
}

TEST_F(SecureEditTest, DeletionsTakeTheRightBytesOutOfTheRealText) {
  struct Case {
    const char* name;
    int caret;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::string expected;
  };
  const Case cases[] = {
      {"backspace in the middle", 2, Qt::Key_Backspace, Qt::NoModifier, "acde"},
      {"backspace at the start", 0, Qt::Key_Backspace, Qt::NoModifier, "abcde"},
      {"delete in the middle", 2, Qt::Key_Delete, Qt::NoModifier, "abde"},
      {"delete at the end", 5, Qt::Key_Delete, Qt::NoModifier, "abcde"},
      {"backspace at the end", 5, Qt::Key_Backspace, Qt::NoModifier, "abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit.SetRealText("abcde");
    CaretAt(c.caret);
    Key(c.key, c.modifiers);
    ExpectShown(c.expected);
  }
}

TEST_F(SecureEditTest, ASelectionDeletedOrAnEmptiedFieldLeavesNothingBehind) {
  edit.SetRealText("abcdef");
  CaretAt(1);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Delete);
  ExpectShown("aef");

  edit.selectAll();
  Key(Qt::Key_Backspace);
  ExpectShown("");

  Type("q");
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
  ExpectShown("");
  Type("new");
  ExpectShown("new");  // nothing of the deleted text comes back
}

// One star per byte, but the password is made of characters: a deletion
// never leaves half a character behind, and typing between the two stars
// of one goes in front of it.
TEST_F(SecureEditTest, EditsNeverSplitATwoByteCharacter) {
  edit.SetRealText("a" + kZhong + "b");
  CaretAt(3);
  Key(Qt::Key_Backspace);  // the second star of 中
  ExpectShown("ab");

  edit.SetRealText("a" + kZhong + "b");
  CaretAt(1);
  Key(Qt::Key_Delete);  // the first star of 中
  ExpectShown("ab");

  edit.SetRealText("a" + kZhong + "b");
  CaretAt(2);
  Type("x");
  ExpectShown("ax" + kZhong + "b");
}

TEST_F(SecureEditTest, TypingAStarIsAPasswordCharacterLikeAnyOther) {
  Type("*");
  ExpectShown("*");
  Type("a*");
  CaretAt(1);
  Type("*");
  ExpectShown("**a*");
}

TEST_F(SecureEditTest, PasteIsRefusedByEveryRoute) {
  QApplication::clipboard()->setText("stolen");
  Type("ab");
  Key(Qt::Key_V, Qt::ControlModifier);
  Key(Qt::Key_Insert, Qt::ShiftModifier);
  QTest::mouseClick(&edit, Qt::MiddleButton);
  ExpectShown("ab");
  EXPECT_FALSE(edit.acceptDrops());
}

TEST_F(SecureEditTest, TheContextMenuDoesNotOpen) {
  Type("ab");
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&edit, &event);
  EXPECT_TRUE(event.isAccepted());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(edit.findChildren<QMenu*>().isEmpty());
}

TEST_F(SecureEditTest, SetRealTextEmptyClearsTheFieldForANewPassword) {
  Type("secret");
  edit.SetRealText("");
  ExpectShown("");
  Type("x");
  ExpectShown("x");
}

TEST_F(SecureEditTest, ThePasswordStyleOfTheTemplateIsDropped) {
  CSecureEdit fresh;
  fresh.setEchoMode(QLineEdit::Password);
  fresh.PreSubclassWindow();
  EXPECT_EQ(fresh.echoMode(), QLineEdit::Normal);
}

// Characters code page 936 lacks become its default character, as the
// Windows conversion does.
TEST_F(SecureEditTest, ACharacterOutsideTheCodePageBecomesTheDefaultCharacter) {
  Commit("\xF0\x9F\x98\x80");  // an emoji, two UTF-16 units
  EXPECT_EQ(edit.GetRealText(), std::string(1, platform::kAnsiDefaultChar));
  EXPECT_EQ(edit.text(), "*");
}

TEST_F(SecureEditTest, ALongPasswordIsKeptWhole) {
  std::string typed;
  for (int i = 0; i < 1500; ++i) typed += static_cast<char>('a' + i % 26);
  Type(typed.c_str());
  ExpectShown(typed);
  CaretAt(700);
  Key(Qt::Key_Backspace);
  typed.erase(699, 1);
  ExpectShown(typed);
}

// The field holds at most maxLength() stars: the real text never holds more
// bytes than the field shows stars, and a two-byte character that no longer
// fits is not taken.
TEST_F(SecureEditTest, AFullFieldTakesNoMore) {
  edit.setMaxLength(6);
  edit.SetRealText("abcdefgh");
  ExpectShown("abcdef");
  edit.SetRealText("abcd");
  Key(Qt::Key_End);
  Commit("\xE4\xB8\xAD\xE6\x96\x87");  // 中文: only 中 fits
  ExpectShown("abcd" + kZhong);
  Type("z");
  ExpectShown("abcd" + kZhong);
}

}  // namespace
