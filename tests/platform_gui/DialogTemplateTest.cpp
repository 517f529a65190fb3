#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

#include "platform/gui/ControlId.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/ProgressCtrl.h"

namespace {

using namespace platform::gui;

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  const Case cases[] = {
      {253, 6, 4, 380},   // 379.5
      {166, 13, 8, 270},  // 269.75
      {77, 6, 4, 116},    // 115.5
      {37, 13, 8, 60},    // 60.125
      {-5, 3, 2, -8},     // -7.5
      {5, -3, 2, -8},
      {7, 1, 0, -1},      // Windows answers -1 for a zero divisor
      {0, 9, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

TEST(DialogUnits, MapsXAndWidthByAQuarterOfTheBaseWidthAndYAndHeightByAnEighthOfTheBaseHeight) {
  const DialogBaseUnits base{6, 13};
  EXPECT_EQ(MapDialogRect(QRect(57, 130, 50, 14), base), QRect(86, 211, 75, 23));
  EXPECT_EQ(MapDialogRect(QRect(83, 81, 113, 12), base), QRect(125, 132, 170, 20));
  EXPECT_EQ(MapDialogSize(QSize(242, 166), base), QSize(363, 270));
  EXPECT_EQ(MapDialogRect(QRect(0, 0, 4, 8), DialogBaseUnits{7, 15}), QRect(0, 0, 7, 15));
}

// The dialog font must reproduce the Windows shell font's base units, or
// every template (and the bitmaps drawn for it) comes out of proportion.
TEST(DialogUnits, TheTemplateFontHasTheShellFontsBaseUnitsAt96Dpi) {
  const QFont font = DialogFont();
  EXPECT_EQ(font.pixelSize(), 11);
  const DialogBaseUnits base = GetDialogBaseUnits(font);
  EXPECT_EQ(base.cx, 6);
  EXPECT_EQ(base.cy, 13);
}

TEST(ControlId, ControlsAreFoundByIdAmongTheDialogsDirectChildren) {
  QWidget dialog;
  auto* edit = new QLineEdit(&dialog);
  SetDlgCtrlID(edit, 1000);
  auto* nested = new QLabel(edit);
  SetDlgCtrlID(nested, 1001);
  EXPECT_EQ(edit->objectName(), "1000");
  EXPECT_EQ(GetDlgItem(&dialog, 1000), edit);
  EXPECT_EQ(GetDlgItemAs<QLineEdit>(&dialog, 1000), edit);
  EXPECT_EQ(GetDlgItemAs<QLabel>(&dialog, 1000), nullptr) << "wrong kind";
  EXPECT_EQ(GetDlgItem(&dialog, 1001), nullptr) << "a grandchild is not a dialog item";
  EXPECT_EQ(GetDlgItem(&dialog, 7), nullptr);
  EXPECT_EQ(GetDlgItem(nullptr, 1000), nullptr);
  EXPECT_EQ(GetDlgCtrlID(edit), 1000);
  EXPECT_EQ(GetDlgCtrlID(&dialog), 0);
}

class DialogTemplateTest : public ::testing::Test {
 protected:
  static constexpr DialogBaseUnits kBase{6, 13};
  static constexpr std::array<DialogItem, 6> kItems{{
      {1, ControlKind::PushButton, "\xE7\x99\xBB\xE5\xBD\x95", {57, 130, 50, 14}, WS_VISIBLE | BS_DEFPUSHBUTTON},
      {2, ControlKind::PushButton, "Quit", {131, 130, 50, 14}, WS_VISIBLE | WS_DISABLED},
      {1001, ControlKind::Edit, "", {83, 99, 113, 12}, WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL},
      {1047, ControlKind::Static, "Static", {81, 87, 77, 8}, SS_CENTER},
      {1051, ControlKind::ProgressBar, "", {191, 144, 40, 14}, 0},
      {1021, ControlKind::ComboBox, "", {83, 60, 113, 30}, WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL},
  }};
  QDialog dialog;
};

TEST_F(DialogTemplateTest, ItemsGetTheirKindTextPlaceAndStyle) {
  CreateDialogItems(&dialog, kBase, kItems);

  auto* ok = GetDlgItemAs<QPushButton>(&dialog, 1);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QString::fromUtf8("\xE7\x99\xBB\xE5\xBD\x95"));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->geometry(), QRect(86, 211, 75, 23));
  EXPECT_FALSE(ok->isHidden());

  auto* cancel = GetDlgItemAs<QPushButton>(&dialog, 2);
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->isDefault());
  EXPECT_FALSE(cancel->isEnabled());

  auto* password = GetDlgItemAs<QLineEdit>(&dialog, 1001);
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->geometry(), QRect(125, 161, 170, 20));

  auto* name = GetDlgItemAs<QLabel>(&dialog, 1047);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->isHidden()) << "no WS_VISIBLE";
  EXPECT_EQ(name->text(), "Static");
  EXPECT_TRUE(name->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(name->focusPolicy(), Qt::NoFocus);

  auto* progress = GetDlgItemAs<CProgressCtrl>(&dialog, 1051);
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isHidden());

  auto* combo = GetDlgItemAs<QComboBox>(&dialog, 1021);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->geometry().topLeft(), QPoint(125, 98));
  EXPECT_LT(combo->height(), 49) << "the dropped list's height is not the field's";
}

TEST_F(DialogTemplateTest, AMemberControlIsPlacedNotReplaced) {
  QLineEdit member;
  CreateDialogItems(&dialog, kBase, kItems, {{1001, &member}});
  EXPECT_EQ(GetDlgItem(&dialog, 1001), &member);
  EXPECT_EQ(member.parentWidget(), &dialog);
  EXPECT_EQ(member.geometry(), QRect(125, 161, 170, 20));
  EXPECT_EQ(dialog.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).size(), 1);
  member.setParent(nullptr);  // a member goes with its owner, not with the dialog
}

TEST(PictureControl, TakesTheSizeOfItsBitmap) {
  QWidget dialog;
  auto* picture = new QLabel(&dialog);
  picture->setGeometry(0, 0, 380, 89);
  QPixmap bitmap(231, 74);
  bitmap.fill(Qt::blue);
  SetPictureBitmap(picture, bitmap);
  EXPECT_EQ(picture->size(), QSize(231, 74));
  SetPictureBitmap(nullptr, bitmap);  // no control, nothing to do
}

}  // namespace
