// The order import end to end: the command (and the page bridge) starts the
// worker, the test's file-dialog handler picks a sheet written at test time,
// and the "运单导入" tab posts the orders to the simulator's order-import
// page, which shows what it received. The request is decoded back (URL
// decoding, Base64, code page 936) and compared with the sheet's JSON.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QWebEnginePage>

#include "AppTestSupport.h"
#include "Md5.h"
#include "OrderJson.h"
#include "SheetFixtures.h"
#include "platform/gui/FileDialog.h"
#include "Screenshots.h"

namespace apptest {
namespace {

constexpr char kImportPath[] = "/portal/import";

class ImportTest : public ClientTest {
 protected:
  void TearDown() override {
    platform::gui::SetOpenFileHandler({});
    ClientTest::TearDown();
  }

  std::string Sheet(const std::string& name, const std::string& bytes) {
    return sheettest::WriteSheet(m_work, name, bytes);
  }
  // Three orders in sheet rows 6 to 8 of an Excel 97-2003 workbook.
  std::string ProviderSheet() {
    biff::Workbook book;
    book.Sheet("Sheet1").Text(0, 0, "订单导入模板");
    book.Text(3, 0, "运单号").Text(3, 1, "收件人").Text(3, 2, "电话").Text(3, 3, "items").Text(3, 4, "重量");
    book.Text(5, 0, "YT0001").Text(5, 1, "张三").Number(5, 2, 13800138000.0).Text(5, 3, "书").Number(5, 4, 1.5);
    book.Text(6, 0, "YT0002").Text(6, 1, "李四").Number(6, 2, 13900139000.0).Integer(6, 4, 2);
    book.Text(7, 0, "YT0003").Text(7, 1, "王五 & \"赵六\"").Blank(7, 2).Number(7, 4, 0.25);
    return Sheet("订单.xls", book.Bytes());
  }

  void AnswerDialogWith(const std::string& path) {
    platform::gui::SetOpenFileHandler([path](const platform::gui::OpenFileRequest&) {
      return std::optional<std::string>(path);
    });
  }

  // The import tab has loaded the page the upload answered with.
  bool WaitForImportPage(int milliseconds = 30000) {
    return PumpUntil(
        [this] {
          const int tab = Frame()->FindTabByTitle(Ansi("运单导入"));
          CFVGroupView* view = Frame()->GetActiveView();
          return tab >= 0 && Tabs()->currentIndex() == tab && view &&
                 view->GetReadyState() == READYSTATE_COMPLETE && !RequestsTo(kImportPath).empty() &&
                 theApp.m_bImporting == 0;
        },
        milliseconds);
  }

  // The text of the element with this id in the active tab's page.
  std::string PageText(const char* id) {
    std::optional<QString> text;
    Frame()->GetActiveView()->GetApplication()->runJavaScript(
        QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)),
        [&](const QVariant& value) { text = value.toString(); });
    PumpUntil([&] { return text.has_value(); });
    return text ? text->toStdString() : std::string("(no answer)");
  }

  // The upload's form field "data", decoded back to the UTF-8 JSON text.
  static std::string DecodeUpload(const std::string& body) {
    EXPECT_EQ(body.rfind("data=", 0), 0u);
    const QByteArray base64 = QByteArray::fromPercentEncoding(QByteArray::fromStdString(body.substr(5)));
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(decoded);
    return decoded ? platform::AnsiToUtf8Text((*decoded).toStdString()) : std::string();
  }

  void SaveShot(const char* name) {
    EXPECT_TRUE(testing_support::SaveWindowScreenshot(*Frame(), QFileInfo(name).completeBaseName()));
  }
};

TEST_F(ImportTest, AnXlsSheetReachesTheOrderImportPageByteForByte) {
  ASSERT_TRUE(StartAtHome());
  const std::string path = ProviderSheet();
  AnswerDialogWith(path);
  EXPECT_TRUE(Frame()->IsCommandEnabled(ID_ORDER_IMPORT));
  Frame()->OnCommand(ID_ORDER_IMPORT);
  ASSERT_TRUE(WaitForImportPage());

  const auto uploads = RequestsTo(kImportPath);
  ASSERT_EQ(uploads.size(), 1u);
  const simtest::SimRequest& upload = uploads[0];
  EXPECT_EQ(upload.method, "POST");
  const std::string encoded = upload.body.substr(5);
  EXPECT_EQ(upload.target, std::string(kImportPath) + "?sid=" + COptionCtrl::GetOptionData().GetSessionId() +
                               "&version=1.0&type=json&validation=" + CMd5(encoded).ToString());
  EXPECT_EQ(DecodeUpload(upload.body),
            "[\n"
            "\t{\n\t\t\"5\" : \"7\",\n\t\t\"运单号\" : \"YT0001\",\n\t\t\"收件人\" : \"张三\",\n"
            "\t\t\"电话\" : \"13800138000\",\n\t\t\"重量\" : \"1.5\"\n\t},\n"
            "\t{\n\t\t\"5\" : \"8\",\n\t\t\"运单号\" : \"YT0002\",\n\t\t\"收件人\" : \"李四\",\n"
            "\t\t\"电话\" : \"13900139000\",\n\t\t\"重量\" : \"2\"\n\t},\n"
            "\t{\n\t\t\"5\" : \"9\",\n\t\t\"运单号\" : \"YT0003\",\n\t\t\"收件人\" : \"王五 & \\\"赵六\\\"\",\n"
            "\t\t\"电话\" : \"\",\n\t\t\"重量\" : \"0.25\"\n\t}\n"
            "]");

  // What the page shows of it.
  EXPECT_EQ(PageText("validation"), "校验通过");
  EXPECT_EQ(PageText("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(PageText("status"), "收到 3 条运单。");
  EXPECT_EQ(platform::gui::QStringToAnsi(Frame()->GetPaneText(2)), Ansi("运单导入完毕！"));
  EXPECT_TRUE(theApp.m_strImportResult.empty());
  EXPECT_FALSE(Frame()->IsTimerRunning(TIMER_IMPORT_PROGRESS));
  PumpFor(500);  // the table painted
  SaveShot("import-tab.png");
}

// Orders whose encoded text is just under the import's bound leave the
// client whole, in one form body: the bound is what the embedded browser
// posts and the order-import page takes. (The page answers with a short
// page of its own here: the simulator's shows every order.)
TEST_F(ImportTest, OrdersAtTheBoundOfTheEncodedTextReachThePageWhole) {
  ASSERT_TRUE(StartAtHome());
  ASSERT_TRUE(sim->Script(kImportPath, "reply", "<title>运单导入</title><p id=\"status\">ok</p>",
                          {{"content_type", "text/html; charset=utf-8"}}));
  // Three orders of eight cells of one letter: a run of "a" stays letters
  // in Base64, so the encoded text is some 4/3 of the JSON.
  const std::string value((kMaxOrderTextBytes - (256u << 10)) * 3 / 4 / 24, 'a');
  std::vector<std::vector<std::string>> rows = {{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"}, {"说明"}};
  for (int order = 0; order < 3; ++order) rows.emplace_back(8, value);
  const std::string path = Sheet("large-orders.xls", sheettest::XmlWorkbook(sheettest::XmlRows(rows)));
  CString json;
  OrderSheetOutcome outcome;
  ASSERT_EQ(ExcelToOrderJson(path, json, kImportLogFolder, OrderSheetBounds(), outcome), 3) << outcome.detail;
  ASSERT_LE(outcome.encoded.size(), kMaxOrderTextBytes);
  ASSERT_GT(outcome.encoded.size(), kMaxOrderTextBytes - (1u << 20));

  AnswerDialogWith(path);
  Frame()->OnCommand(ID_ORDER_IMPORT);
  // The engine takes some seconds over a body this large.
  ASSERT_TRUE(WaitForImportPage(240000));
  const auto uploads = RequestsTo(kImportPath);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].body.size(), 5 + outcome.encoded.size());
  EXPECT_TRUE(uploads[0].body.substr(5) == outcome.encoded);
  EXPECT_EQ(uploads[0].target, std::string(kImportPath) + "?sid=" + COptionCtrl::GetOptionData().GetSessionId() +
                                   "&version=1.0&type=json&validation=" + CMd5(outcome.encoded).ToString());
  EXPECT_EQ(PageText("status"), "ok");
}

TEST_F(ImportTest, ThePageBridgeImportsAnXmlSheetIntoTheSameTab) {
  ASSERT_TRUE(StartAtHome());
  const std::string path = Sheet("orders.xml", sheettest::XmlWorkbook(sheettest::XmlRows(
                                                   {{"运单号", "收件人"}, {"说明"}, {"YT1", "&#x4E2D;"}, {"YT2", "李"}})));
  AnswerDialogWith(path);
  std::optional<QVariant> answer;
  Frame()->GetActiveView()->GetApplication()->runJavaScript(QStringLiteral("window.external.importOrder()"),
                                                             [&](const QVariant& value) { answer = value; });
  ASSERT_TRUE(WaitForImportPage());
  ASSERT_TRUE(PumpUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, QVariant(true));
  CString expected;
  ASSERT_EQ(ExcelToOrderJson(path, expected), 2);
  EXPECT_EQ(DecodeUpload(RequestsTo(kImportPath)[0].body), expected);
  EXPECT_NE(expected.find("\"收件人\" : \"中\""), std::string::npos);

  // A second import, as the tray icon's default command sends it, reuses the
  // tab and posts again.
  const int tabs = Tabs()->count();
  Frame()->WindowProc(platform::gui::WM_COMMAND, ID_ORDER_IMPORT, 0);
  ASSERT_TRUE(PumpUntil([this] { return RequestsTo(kImportPath).size() == 2 && theApp.m_bImporting == 0; }, 30000));
  EXPECT_EQ(Tabs()->count(), tabs);
}

TEST_F(ImportTest, TheCommandWhileAnImportRunsShowsTheBusyMessage) {
  ASSERT_TRUE(StartAtHome());
  // While the dialog is up the import runs: three more clicks, and the bridge.
  std::optional<QVariant> bridgeAnswer;
  platform::gui::SetOpenFileHandler([&](const platform::gui::OpenFileRequest&) {
    for (int i = 0; i < 3; ++i) Frame()->OnCommand(ID_ORDER_IMPORT);
    return std::optional<std::string>();  // then cancelled
  });
  Frame()->OnCommand(ID_ORDER_IMPORT);
  ASSERT_TRUE(PumpUntil([] { return theApp.m_bImporting == 0; }));
  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) EXPECT_EQ(box.text, Ansi("当前正在进行导入操作，请稍候再试！"));

  // The bridge refuses as well while one runs.
  boxes.clear();
  platform::gui::SetOpenFileHandler([&](const platform::gui::OpenFileRequest&) {
    Frame()->GetActiveView()->GetApplication()->runJavaScript(
        QStringLiteral("window.external.importOrder()"), [&](const QVariant& value) { bridgeAnswer = value; });
    PumpUntil([&] { return bridgeAnswer.has_value(); });
    return std::optional<std::string>();
  });
  Frame()->OnCommand(ID_ORDER_IMPORT);
  ASSERT_TRUE(PumpUntil([&] { return theApp.m_bImporting == 0 && bridgeAnswer.has_value(); }));
  EXPECT_EQ(*bridgeAnswer, QVariant(false));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(RequestsTo(kImportPath).empty());
  EXPECT_EQ(Frame()->GetPaneText(2), QStringLiteral("  "));  // a cancelled import says nothing
}

// An import that ends without orders tells the user why, in a box with the
// program's caption, and the status bar no longer shows the earlier success.
TEST_F(ImportTest, AnImportWithoutOrdersSaysWhyAndLeavesNoSuccessShowing) {
  ASSERT_TRUE(StartAtHome());
  AnswerDialogWith(Sheet("orders.xml", sheettest::XmlWorkbook(sheettest::XmlRows({{"运单号"}, {}, {"YT1"}}))));
  Frame()->OnCommand(ID_ORDER_IMPORT);
  ASSERT_TRUE(WaitForImportPage());
  ASSERT_EQ(platform::gui::QStringToAnsi(Frame()->GetPaneText(2)), Ansi("运单导入完毕！"));

  const struct {
    std::string path;
    const char* message;
  } failures[] = {
      {Sheet("manual.pdf", "%PDF-1.4\n"), "所选文件不是可以读取的运单表格！"},
      {Sheet("orders.xlsx", std::string("PK\x03\x04", 4) + std::string(60, '\0')),
       "不能读取 .xlsx 格式的表格，请另存为 Excel 97-2003 工作簿（*.xls）后再导入！"},
      {Sheet("other.xls", sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}, "订单").Bytes()),
       "运单表格中没有名为“Sheet1”的工作表！"},
      {m_work.path().string(), "无法打开所选文件！"},
      // A column name of 4 MiB over a million blank orders: more than the
      // order-import page takes.
      {Sheet("amplifying.xls", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
                               " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table><Row>"
                               "<Cell><Data>" + std::string(4u << 20, 'n') + "</Data></Cell></Row>"
                               "<Row ss:Index=\"1048576\"/></Table></Worksheet></Workbook>"),
       "运单表格太大，无法导入！"},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.message);
    boxes.clear();
    AnswerDialogWith(failure.path);
    Frame()->OnCommand(ID_ORDER_IMPORT);
    ASSERT_TRUE(PumpUntil([this] { return theApp.m_bImporting == 0 && !boxes.empty(); }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Ansi(failure.message));
    EXPECT_EQ(boxes[0].caption, platform::gui::ApplicationTitle());
    EXPECT_EQ(boxes[0].type & 0xF0, platform::gui::MB_ICONEXCLAMATION);
    EXPECT_EQ(Frame()->GetPaneText(2), QString::fromUtf8("运单导入失败！"));
    EXPECT_FALSE(Frame()->IsTimerRunning(TIMER_IMPORT_PROGRESS));
  }
  EXPECT_EQ(RequestsTo(kImportPath).size(), 1u);  // only the first import went up
  EXPECT_TRUE(PumpUntil([] { return !theApp.m_dlgWait.GetSafeHwnd(); }));  // the wait window went
}

// The real boxes over the main window, for a person to look at: an .xlsx
// sheet, and orders more than the order-import page takes.
TEST_F(ImportTest, ScreenshotsOfTheMessagesForAnXlsxSheetAndTooManyOrders) {
  ASSERT_TRUE(StartAtHome());
  PumpFor(1000);  // the home page painted, for the picture
  platform::gui::SetMessageBoxHandler({});
  const struct {
    std::string path;
    const char* message;
    const char* shot;
  } cases[] = {
      {Sheet("orders.xlsx", std::string("PK\x03\x04", 4) + std::string(60, '\0')),
       "不能读取 .xlsx 格式的表格，请另存为 Excel 97-2003 工作簿（*.xls）后再导入！", "import-failed-message"},
      {Sheet("amplifying.xls", "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""
                               " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table><Row>"
                               "<Cell><Data>" + std::string(4u << 20, 'n') + "</Data></Cell></Row>"
                               "<Row ss:Index=\"1048576\"/></Table></Worksheet></Workbook>"),
       "运单表格太大，无法导入！", "import-too-large-message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    AnswerDialogWith(c.path);
    // The box runs its own modal loop: it is looked at and closed from within.
    QImage composed;
    QString text, title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      poll.stop();
      text = box->text();
      title = box->windowTitle();
      composed = Frame()->grab().toImage();
      const QImage boxShot = box->grab().toImage();
      QPainter painter(&composed);
      painter.drawImage((composed.width() - boxShot.width()) / 2, (composed.height() - boxShot.height()) / 2, boxShot);
      painter.end();
      box->accept();
    });
    poll.start(20);
    Frame()->OnCommand(ID_ORDER_IMPORT);
    ASSERT_TRUE(PumpUntil([&] { return !composed.isNull() && theApp.m_bImporting == 0; }));
    EXPECT_EQ(text, QString::fromUtf8(c.message));
    EXPECT_EQ(title.toStdString(), platform::AnsiToUtf8Text(platform::gui::ApplicationTitle()));
    EXPECT_TRUE(testing_support::SaveScreenshot(composed, QString::fromUtf8(c.shot)));
    EXPECT_EQ(Frame()->GetPaneText(2), QString::fromUtf8("运单导入失败！"));
  }
}

TEST_F(ImportTest, ClosingTheWindowDuringAnImportEndsItCleanly) {
  ASSERT_TRUE(StartAtHome());
  const std::string path = ProviderSheet();
  platform::gui::SetOpenFileHandler([&](const platform::gui::OpenFileRequest&) {
    Frame()->OnCommand(ID_APP_QUIT);  // the window goes while the worker runs
    return std::optional<std::string>(path);
  });
  Frame()->OnCommand(ID_ORDER_IMPORT);
  ASSERT_TRUE(PumpUntil([] { return theApp.m_bImporting == 0; }));
  EXPECT_EQ(Exit(), 0);
  EXPECT_TRUE(RequestsTo(kImportPath).empty());
  EXPECT_TRUE(theApp.m_strImportResult.empty());
}

// 退出 while a large sheet is read: exit asks the import to stop, the
// worker ends, the wait window goes, and nothing is uploaded or shown.
TEST_F(ImportTest, ExitWhileALargeSheetIsReadEndsTheImportAndItsWaitWindow) {
  ASSERT_TRUE(StartAtHome());
  std::string xml = sheettest::XmlWorkbook(sheettest::XmlRows({{"运单号", "收件人"}, {}}));
  std::string rows;
  for (int r = 0; r < 200000; ++r) rows += "<Row><Cell><Data>YT" + std::to_string(r) + "</Data></Cell></Row>\n";
  xml.insert(xml.find("  </Table>"), rows);
  const std::string path = Sheet("large.xls", xml);
  platform::gui::SetOpenFileHandler([&](const platform::gui::OpenFileRequest&) {
    Frame()->OnCommand(ID_APP_QUIT);  // the window goes as the read begins
    return std::optional<std::string>(path);
  });
  Frame()->OnCommand(ID_ORDER_IMPORT);
  ASSERT_TRUE(PumpUntil([] { return theApp.GetMainFrame() == nullptr || theApp.GetMainFrame()->IsDestroyed(); }));
  EXPECT_EQ(Exit(), 0);  // joins the worker
  EXPECT_FALSE(theApp.m_dlgWait.GetSafeHwnd());
  EXPECT_TRUE(RequestsTo(kImportPath).empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(theApp.m_bImporting, 0);
}

TEST_F(ImportTest, TheProgressTextGrowsByOneDotAndStartsAgain) {
  ASSERT_TRUE(StartAtHome());
  PumpFor(1500);  // the home page painted, for the picture
  std::vector<std::string> texts;
  for (int tick = 0; tick < 21; ++tick) {
    Frame()->WindowProc(platform::gui::WM_TIMER, TIMER_IMPORT_PROGRESS, 0);
    texts.push_back(Frame()->GetPaneText(2).toStdString());
    if (tick == 5) SaveShot("import-progress.png");
  }
  const std::string base = "运单导入中";
  // This process's first cycle: 1 to 9 dots; then 1 to 10.
  EXPECT_EQ(texts[0], base + ".");
  EXPECT_EQ(texts[8], base + std::string(9, '.'));
  EXPECT_EQ(texts[9], base + ".");
  EXPECT_EQ(texts[18], base + std::string(10, '.'));
  EXPECT_EQ(texts[19], base + ".");
}

}  // namespace
}  // namespace apptest
