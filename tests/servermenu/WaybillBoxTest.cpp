// The waybill box under real key events: the 13-character edit, Enter and
// the history's choices reported as commands, the history's order, and the
// grey prompt while the box is empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "FindComboButton.h"
#include "platform/CodePage.h"
#include "Screenshots.h"

namespace {

class WaybillBox : public ::testing::Test {
 protected:
  WaybillBox() {
    box.SetCommandHandler([this](CFindComboButton* from, UINT code) {
      EXPECT_EQ(from, &box);
      commands.push_back(code);
      if (code == CFindComboButton::kCommandEnter) box.AddToHistory(box.GetText());
    });
    box.resize(200, 28);
    box.show();
    box.activateWindow();
    box.GetFindEdit()->setFocus();
  }
  std::vector<std::string> History() const {
    std::vector<std::string> entries;
    for (int i = 0; i < box.GetHistoryCount(); ++i) entries.push_back(box.GetHistoryEntry(i));
    return entries;
  }
  void Type(const char* text) {
    box.GetFindEdit()->clear();
    QTest::keyClicks(box.GetFindEdit(), QString::fromUtf8(text));
  }
  // Light grey pixels of the prompt in the edit.
  int PromptPixels() {
    const QImage shot = box.GetFindEdit()->grab().toImage();
    int grey = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 185 && c.red() < 215 && c.red() == c.green() && c.green() == c.blue()) ++grey;
      }
    }
    return grey;
  }

  CFindComboButton box;
  std::vector<UINT> commands;
};

TEST_F(WaybillBox, TheEditIs319AndTakesThirteenCharacters) {
  EXPECT_EQ(box.GetFindEdit()->objectName(), "319");
  Type("12345678901234567890");
  EXPECT_EQ(box.GetText(), "1234567890123");
  QApplication::clipboard()->setText(QString(1000, QLatin1Char('9')));
  box.GetFindEdit()->clear();
  QTest::keyClick(box.GetFindEdit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box.GetText(), std::string(13, '9'));
  QTest::keyClick(box.GetFindEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box.GetFindEdit(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(box.GetText(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), QString(13, QLatin1Char('9')));
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(box.GetText(), std::string(13, '9'));
  EXPECT_TRUE(commands.empty());
}

TEST_F(WaybillBox, EnterReportsTheCommandAndTheHistoryKeepsEachNumberOnce) {
  Type("1111111111111");
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Return);
  Type("2222222222222");
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Enter);
  Type("1111111111111");
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Return);
  EXPECT_EQ(commands, (std::vector<UINT>{0, 0, 0}));
  EXPECT_EQ(History(), (std::vector<std::string>{"1111111111111", "2222222222222"}));
  // Enter on the same text adds nothing.
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Return);
  EXPECT_EQ(History().size(), 2u);
  // " 12 " as typed: the history keeps the blanks.
  Type(" 12 ");
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Return);
  EXPECT_EQ(History().front(), " 12 ");
}

TEST_F(WaybillBox, ChoosingFromTheHistoryIsASelectionChangeLeavingTheEditIsNot) {
  box.AddToHistory("1111111111111");
  box.AddToHistory("2222222222222");
  commands.clear();
  QTest::keyClick(box.GetFindEdit(), Qt::Key_Down);
  EXPECT_EQ(commands, (std::vector<UINT>{1}));
  EXPECT_EQ(box.GetText(), "1111111111111");
  // A typed text equal to an entry chooses nothing when the edit loses focus.
  commands.clear();
  Type("2222222222222");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(box.GetFindEdit(), &out);
  EXPECT_TRUE(commands.empty());
}

TEST_F(WaybillBox, ThePromptIsGreyWhileTheBoxIsEmpty) {
  EXPECT_EQ(box.GetFindEdit()->placeholderText(), QStringLiteral("请输入运单号"));
  EXPECT_EQ(box.GetFindEdit()->palette().color(QPalette::PlaceholderText), QColor(201, 201, 201));
  // Light grey edges of the frame and of typed text are few beside the prompt.
  const int prompt = PromptPixels();
  Type("123");
  const int typed = PromptPixels();
  EXPECT_GT(prompt, typed + 40) << prompt << " " << typed;
  box.GetFindEdit()->clearFocus();
  box.GetFindEdit()->clear();
  EXPECT_GT(PromptPixels(), typed + 40);  // whatever the focus
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(box, QStringLiteral("waybill-box")));
}

}  // namespace
