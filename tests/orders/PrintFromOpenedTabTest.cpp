// Labels printed from the tabs the portal opens (the engine gives such a tab
// contents of its own): the label page opened by a script's window.open and
// by a target=_blank link of the home page, its own 打印 button, the label
// on the private printer and the result in that tab's row.
#include <QWebEnginePage>

#include "AppTestSupport.h"
#include "ClientWithPrinter.h"
#include "FVGroupView.h"
#include "MainFrame.h"
#include "PrintTestSupport.h"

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

  // The label page the home tab opens with `script`, once it has loaded.
  CFVGroupView* LabelPageOpenedBy(const QString& script) {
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
  // Each label came out at the order's size.
  for (const auto& pdf : cups->Printed()) EXPECT_EQ(printtest::PdfInfo(pdf), "Pages: 1\nPage size: 288 x 432 pts\nPage rot: 0\n");
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace apptest
