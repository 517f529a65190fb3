// Labels printed from the tabs the portal opens (the engine gives such a tab
// contents of its own): the label page opened by a script's window.open and
// by a target=_blank link of the home page, its own 打印 button, the label
// on the private printer and the result in that tab's row.
#include <QImage>
#include <QWebEnginePage>

#include "AppTestSupport.h"
#include "ClientWithPrinter.h"
#include "FVGroupView.h"
#include "MainFrame.h"
#include "PrintTestSupport.h"
#include "Screenshots.h"

namespace apptest {
namespace {

class PrintFromOpenedTabTest : public ClientWithPrinterTest {
 protected:
  void SetUp() override {
    if (!cups->Usable()) GTEST_SKIP() << "needs root, cupsd and cups-pdf for a private scheduler";
    ClientTest::SetUp();
  }

  static QVariant Eval(CFVGroupView* view, const QString& script) {
    QVariant value;
    bool done = false;
    view->GetApplication()->runJavaScript(script, [&](const QVariant& v) {
      value = v;
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done; }, 20000)) << script.toStdString();
    return value;
  }

  // The label page the home tab (the first) opens with `script`, once it
  // has loaded.
  CFVGroupView* LabelPageOpenedBy(const QString& script) {
    Tabs()->setCurrentIndex(0);
    CFVGroupView* home = Frame()->GetActiveView();
    const int before = Tabs()->count();
    Eval(home, script);
    if (!PumpUntil([&] { return Tabs()->count() == before + 1; }, 20000)) return nullptr;
    CFVGroupView* opened = Frame()->GetActiveView();
    const bool loaded = PumpUntil(
        [&] {
          return opened->GetReadyState() == READYSTATE_COMPLETE && TabLabel(Tabs()->currentIndex()) == Ansi("面单打印");
        },
        30000);
    return loaded && opened != home ? opened : nullptr;
  }

  // What the label page shows in the order's result cell: "class|text".
  static QString ResultOf(CFVGroupView* view, const char* order) {
    return Eval(view, QStringLiteral("(function (c) { return c.className + '|' + c.textContent; })"
                                     "(rowOf('%1').querySelector('.result'))")
                          .arg(QString::fromLatin1(order)))
        .toString();
  }
};

TEST_F(PrintFromOpenedTabTest, TheLabelPageOpenedByTheHomePagePrintsAndShowsItsResult) {
  ASSERT_TRUE(StartAtHome());
  const struct {
    const char* way;
    QString script;
  } ways[] = {
      {"window.open", QStringLiteral("window.open('/portal/print'); true")},
      {"a target=_blank link", QStringLiteral("document.querySelector('a[href=\"/portal/print\"]').click(); true")},
  };
  size_t printed = cups->Printed().size();
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    CFVGroupView* tab = LabelPageOpenedBy(way.script);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(ResultOf(tab, "SF1000000001"), QStringLiteral("result|未打印"));
    // The page's own button for the first order (a 4*6 label).
    Eval(tab, QStringLiteral("rowOf('SF1000000001').querySelector('button.print').click(); true"));
    ASSERT_TRUE(PumpUntil([&] { return ResultOf(tab, "SF1000000001") != QStringLiteral("result busy|打印中…"); },
                          90000));
    EXPECT_EQ(ResultOf(tab, "SF1000000001"), QStringLiteral("result ok|成功！"));
    ASSERT_TRUE(cups->WaitForPrinted(++printed, 60000));
    const auto labels = RequestsTo("/label/pdf");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.back().body.substr(0, 30), "order_id=SF1000000001&tname=4*");
  }
  // Each label came out at the order's size, with ink on it.
  for (const auto& pdf : cups->Printed()) {
    EXPECT_EQ(printtest::PdfInfo(pdf), "Pages: 1\nPage size: 288 x 432 pts\nPage rot: 0\n");
    EXPECT_GE(printtest::InkedRowsOf(pdf).first, 0) << pdf;
  }
  EXPECT_TRUE(boxes.empty());
  // What the user sees: the opened label page with the order's result, once
  // its green text is on the screen.
  CFVGroupView* tab = Frame()->GetActiveView();
  const QVariantList cell = Eval(tab, QStringLiteral("(function (r) { return [r.left, r.top, r.width, r.height]; })"
                                                     "(rowOf('SF1000000001').querySelector('.result')"
                                                     ".getBoundingClientRect())"))
                                .toList();
  ASSERT_EQ(cell.size(), 4);
  const QRect area(tab->mapTo(Frame(), QPoint(cell[0].toInt(), cell[1].toInt())),
                   QSize(cell[2].toInt(), cell[3].toInt()));
  QImage shot;
  EXPECT_TRUE(PumpUntil(
      [&] {
        shot = Frame()->grab().toImage();
        for (int y = area.top(); y <= area.bottom(); ++y)
          for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixelColor(x, y) == QColor(0x1b, 0x7a, 0x2f)) return true;
        return false;
      },
      20000));
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("print-from-opened-tab")));
}

}  // namespace
}  // namespace apptest
