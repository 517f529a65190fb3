// The tip window driven by mouse events offscreen: skin, colours, items,
// clicks, drag, placement and focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <string>
#include <vector>

#include "ElidedText.h"
#include "MiniNewsWnd.h"
#include "NewsResources.h"
#include "PumpEvents.h"
#include "ScreenshotDir.h"
#include "platform/CodePage.h"
#include "platform/gui/QtText.h"

namespace {

using platform::gui::RGB;

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

class TipWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tip.LoadSkin(IDB_MININEWS_SKIN, RGB(0, 0, 0)), 1);
    ASSERT_EQ(tip.Create(Ansi("蕨谷快讯"), nullptr, 250, 180), 1);
    tip.SetClickHandler([this](int item) { clicks.push_back(item); });
    tip.SetContent(Ansi("通知"), Ansi("系统维护通知"), Ansi("今晚 22:00 至 23:00 系统维护，届时暂停下单。"));
    tip.Show(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
  }
  QPoint CentreOf(int item) const { return tip.Items()[item].rect.center(); }
  bool RenderHas(const QRect& area, QColor colour) const {
    const QImage& image = tip.RenderImage();
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
  }
  void Click(int item) {
    QTest::mousePress(&tip, Qt::LeftButton, {}, CentreOf(item));
    QTest::mouseRelease(&tip, Qt::LeftButton, {}, CentreOf(item));
  }
  CMiniNewsWnd tip;
  std::vector<int> clicks;
};

TEST(TipSkin, SkinHasItsSizeAndTransparentKey) {
  const QImage skin = LoadNewsBitmap(IDB_MININEWS_SKIN);
  ASSERT_EQ(skin.size(), QSize(150, 100));
  EXPECT_EQ(skin.pixelColor(0, 0), QColor(255, 0, 255));
  EXPECT_NE(skin.pixelColor(40, 30), QColor(255, 0, 255));
  EXPECT_TRUE(LoadNewsBitmap(1).isNull());
}

TEST(TipSkin, CreateTwiceAndContentBeforeCreateAreRefused) {
  CMiniNewsWnd tip;
  EXPECT_EQ(tip.SetContent("a", "b", "c"), 0);
  EXPECT_EQ(tip.Refresh(), 0);
  EXPECT_EQ(tip.Create("x", nullptr, 250, 180), 1);
  EXPECT_EQ(tip.Create("x", nullptr, 250, 180), 0);
}

TEST_F(TipWindow, ItemsSitWhereTheLayoutSays) {
  const QRect expected[] = {{210, 1, 40, 18}, {195, 155, 50, 20}, {8, 26, 234, 20}, {8, 51, 234, 94}};
  ASSERT_EQ(tip.Items().size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tip.Items()[i].rect, expected[i]) << i;
  // Rounded corners: the very corner is outside the window's region.
  EXPECT_FALSE(tip.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(tip.mask().contains(QPoint(125, 90)));
  EXPECT_EQ(tip.RenderImage().pixelColor(0, 0).alpha(), 0);
  SaveShot(tip, QStringLiteral("tip-normal"));
}

TEST_F(TipWindow, ShowsAtTheBottomRightOfTheWorkAreaWithoutTakingTheFocus) {
  tip.Show(false);
  QLineEdit work;
  work.show();
  work.activateWindow();
  work.setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&work));
  tip.Show(true);
  QApplication::processEvents();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(tip.frameGeometry().bottomRight(), area.bottomRight());
  EXPECT_TRUE(tip.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &work);
  EXPECT_TRUE(tip.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(TipWindow, HoverOnCloseShowsItsHoverImageAndKeepsTheArrow) {
  const QImage skin = LoadNewsBitmap(IDB_MININEWS_SKIN);
  const QRect close = tip.Items()[0].rect;
  const QColor normal = skin.pixelColor(3, 62), hovered = skin.pixelColor(43, 62);
  EXPECT_EQ(tip.RenderImage().pixelColor(close.left() + 3, close.top() + 2), normal);
  QTest::mouseMove(&tip, CentreOf(0));
  EXPECT_EQ(tip.HoverItem(), 0);
  EXPECT_EQ(tip.RenderImage().pixelColor(close.left() + 3, close.top() + 2), hovered);
  EXPECT_EQ(tip.cursor().shape(), Qt::ArrowCursor);
  SaveShot(tip, QStringLiteral("tip-hover-close"));
}

TEST_F(TipWindow, HoverOnTitleColoursItAndShowsTheHand) {
  const QRect title = tip.Items()[2].rect;
  EXPECT_TRUE(RenderHas(title, QColor(12, 78, 124)));
  EXPECT_FALSE(RenderHas(title, QColor(22, 122, 235)));
  QTest::mouseMove(&tip, CentreOf(2));
  EXPECT_TRUE(RenderHas(title, QColor(22, 122, 235)));
  EXPECT_EQ(tip.cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(&tip, QPoint(100, 150));
  EXPECT_TRUE(RenderHas(title, QColor(12, 78, 124)));
  EXPECT_EQ(tip.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TipWindow, PressAndReleaseOnTheSameItemClicksAndOnAnotherDoesNot) {
  QTest::mousePress(&tip, Qt::LeftButton, {}, CentreOf(1));
  EXPECT_EQ(tip.PressedItem(), 1);
  QTest::mouseRelease(&tip, Qt::LeftButton, {}, CentreOf(2));
  EXPECT_EQ(tip.PressedItem(), -1);
  QApplication::processEvents();
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(tip.isVisible());

  Click(2);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<int>{2});
  EXPECT_FALSE(tip.isVisible());  // opening a message hides the tip
}

TEST_F(TipWindow, CloseButtonHidesAndReportsItem0) {
  Click(0);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !clicks.empty(); }));
  EXPECT_EQ(clicks, std::vector<int>{0});
  EXPECT_FALSE(tip.isVisible());
}

TEST_F(TipWindow, PressOnAFreeSpotDragsTheWindowAndPressesNoItem) {
  const QPoint before = tip.pos();
  const QPoint free(100, 150);
  QTest::mousePress(&tip, Qt::LeftButton, {}, free);
  EXPECT_EQ(tip.PressedItem(), -1);
  QTest::mouseMove(&tip, free + QPoint(-30, -20));
  QTest::mouseRelease(&tip, Qt::LeftButton, {}, free + QPoint(-30, -20));
  QApplication::processEvents();
  EXPECT_EQ(tip.pos(), before + QPoint(-30, -20));
  EXPECT_TRUE(clicks.empty());
  // The next show puts it back in the corner.
  tip.Show(true);
  EXPECT_EQ(tip.pos(), before);
}

TEST_F(TipWindow, ClickPostedForAMissingItemDoesNothing) {
  platform::gui::PostMessage(&tip, WM_MININEWS_CLICK, 7);
  platform::gui::PostMessage(&tip, WM_MININEWS_CLICK, static_cast<platform::gui::WPARAM>(-1));
  QTest::qWait(50);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(tip.isVisible());
}

TEST_F(TipWindow, LongTextsAreElidedAndHostileBytesDoNotHurt) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += Ansi("这是一条很长的消息内容，用来检查换行和省略号。 ");
  tip.SetContent(Ansi("通知"), Ansi("一个非常非常长的标题，长到一行放不下，必须以省略号结尾"), text);
  SaveShot(tip, QStringLiteral("tip-long-text"));
  const QStringList lines = WrapAndElide(platform::gui::AnsiToQString(text), QApplication::font(), 234, 94);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
  EXPECT_LE(lines.size() * QFontMetrics(QApplication::font()).lineSpacing(), 94);

  // A megabyte, broken 936 bytes and markup: drawn as characters, no crash.
  tip.SetContent(std::string(1 << 20, 'x'), "\xff\x81<b>&amp;</b>" + std::string(1 << 20, '\''),
                 std::string("\x81\x30<img src=x>\xfe") + std::string(1 << 20, '"'));
  EXPECT_EQ(tip.Refresh(), 1);
}

TEST(ElidedText, ShortTextIsKeptWholeAndEmptyBoxesShowNothing) {
  const QFont font = QApplication::font();
  EXPECT_EQ(WrapAndElide(QStringLiteral("short"), font, 200, 100), QStringList{QStringLiteral("short")});
  EXPECT_TRUE(WrapAndElide(QStringLiteral("text"), font, 200, 2).isEmpty());
  EXPECT_TRUE(WrapAndElide(QString(), font, 200, 100).isEmpty());
  const QStringList lines = WrapAndElide(QStringLiteral("one\ntwo"), font, 200, 100);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST(ElidedText, LinesAreCutAtAWordBoundaryWithAnEllipsis) {
  const QFontMetrics metrics(QApplication::font());
  const QString dots(QChar(0x2026));
  // Each case: the text, what must fit (the line is exactly that wide), and
  // what shows.
  const struct {
    QString text, widthOf, shown;
  } cases[] = {
      {QStringLiteral("alpha beta gamma delta"), QStringLiteral("alpha beta") + dots,
       QStringLiteral("alpha beta") + dots},
      // Room for part of "gamma": still cut before it, not inside it.
      {QStringLiteral("alpha beta gamma delta"), QStringLiteral("alpha beta gam") + dots,
       QStringLiteral("alpha beta") + dots},
      {QStringLiteral("alpha,   beta"), QStringLiteral("alpha,  b") + dots, QStringLiteral("alpha,") + dots},
      {QStringLiteral("fits whole"), QStringLiteral("fits whole"), QStringLiteral("fits whole")},
      // Ideographs are words of their own.
      {QString::fromUtf8("系统维护通知今晚停机"), QString::fromUtf8("系统维护") + dots,
       QString::fromUtf8("系统维护") + dots},
      {QString::fromUtf8("通知 maintenance tonight"), QString::fromUtf8("通知 maint") + dots,
       QString::fromUtf8("通知") + dots},
      {QString(), QStringLiteral("x"), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in the width of " + c.widthOf.toStdString());
    EXPECT_EQ(ElideAtWord(c.text, metrics, metrics.horizontalAdvance(c.widthOf)), c.shown);
  }
  // One word wider than the line is the only thing cut inside a word.
  const QString word = QStringLiteral("Supercalifragilistic");
  const QString cut = ElideAtWord(word, metrics, metrics.horizontalAdvance(QStringLiteral("Supercal")));
  EXPECT_TRUE(cut.endsWith(dots));
  EXPECT_TRUE(word.startsWith(cut.chopped(1)));
  EXPECT_TRUE(ElideAtWord(word, metrics, 0).isEmpty());
}

}  // namespace
