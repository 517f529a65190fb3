// The message pop-up (dialog 341) on its own, offscreen: it comes back at the
// size and place its window last had, and a huge message shows cut, at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <filesystem>
#include <string>

#include "NewsDisplayText.h"
#include "NewsDlg.h"
#include "PumpEvents.h"
#include "platform/CodePage.h"

namespace {

using testing_support::PumpUntil;

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

class NewsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(1000, 700);
    frame.show();
    dialog.Create();
  }
  QWidget frame;
  CNewsDlg dialog{&frame};
};

TEST_F(NewsDlgTest, ComesBackAtItsLastNormalSizeAndPlaceNotCentred) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Moved and resized the way a window manager does it for the user: through
  // the window, not the widget.
  const QRect moved(QPoint(37, 41), dialog.size() + QSize(90, 50));
  dialog.windowHandle()->setGeometry(moved);
  ASSERT_TRUE(PumpUntil([&] { return dialog.geometry() == moved; }));
  struct {
    const char* how;
    void (*hide)(CNewsDlg&);
    void (*show)(CNewsDlg&);
  } cases[] = {
      {"closed by its button, shown normally",
       [](CNewsDlg& d) { QTest::mouseClick(d.CloseButton(), Qt::LeftButton); },
       [](CNewsDlg& d) { d.showNormal(); }},
      {"closed by Esc, shown", [](CNewsDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
       [](CNewsDlg& d) { d.show(); }},
      {"hidden for a lock, shown after it", [](CNewsDlg& d) { d.hide(); }, [](CNewsDlg& d) { d.show(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.hide(dialog);
    ASSERT_FALSE(dialog.isVisible());
    c.show(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.geometry(), moved);
  }
  // Maximised, then closed: back at the last normal size and place.
  dialog.showMaximized();
  dialog.hide();
  dialog.showNormal();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.geometry(), moved);
}

TEST_F(NewsDlgTest, TenMegabyteTextsWithoutBlanksShowCutAndAtOnce) {
  const std::string title(10 << 20, 'T'), body(10 << 20, 'b');
  std::string wide;
  for (int i = 0; i < (5 << 20); ++i) wide += Ansi("字");
  dialog.SetTitle(title);
  dialog.SetMessage(body);
  dialog.SetCaption(wide);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.grab();
  // What is laid out is cut to a few kilobytes (the whole text took minutes
  // of layout), so the window shows whatever arrives; no clock is asked, so
  // a slow machine or a sanitizer cannot fail this.
  const QString shownTitle = dialog.TitleLine()->text();
  EXPECT_EQ(shownTitle.size(), qsizetype(newsdesk::kDisplayLineBytes) + 1);
  EXPECT_TRUE(shownTitle.startsWith(QStringLiteral("TTTT")));
  EXPECT_TRUE(shownTitle.endsWith(QChar(0x2026)));
  EXPECT_EQ(dialog.MessageEdit()->toPlainText().size(), qsizetype(newsdesk::kDisplayTextBytes) + 1);
  // Double-byte characters are never split: 1024 of them, then "…".
  EXPECT_EQ(dialog.windowTitle(), QString(newsdesk::kDisplayLineBytes / 2, QChar(0x5B57)) + QChar(0x2026));
}

TEST(NewsDisplayText, CutsAtWholeCharactersAndMarksTheCut) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string shown;
  } cases[] = {
      {"short", 10, "short"},
      {"exactly10!", 10, "exactly10!"},
      {"eleven char", 10, "eleven cha\xA1\xAD"},
      {"\xD7\xD6\xD7\xD6\xD7\xD6", 5, "\xD7\xD6\xD7\xD6\xA1\xAD"},   // never half of 字
      {"a\xD7\xD6\xD7\xD6", 4, "a\xD7\xD6\xA1\xAD"},
      {std::string("\x81", 1) + "xyz", 1, "\xA1\xAD"},                 // a lead byte takes its partner along
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(newsdesk::CutForDisplay(c.text, c.limit), c.shown);
  }
}

}  // namespace
