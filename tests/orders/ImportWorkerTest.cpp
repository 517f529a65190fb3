// The import worker with the file dialog answered by the test's handler:
// every way out, in order, and the hand-over. ThreadSanitizer runs it too.
#include <sys/stat.h>

#include <algorithm>

#include "ImportWorkerFixture.h"

#include <QByteArray>

namespace importtest {
namespace {

TEST_F(ImportWorker, ACancelledDialogEndsAtOnce) {
  RunWith("");
  EXPECT_EQ(filter, "Data Files (*.xls)| *.xls||");
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"ask", "clear", "timer:off"}));
  EXPECT_EQ(host.importing, 0);
}

// The user is told why, after the wait window has gone.
TEST_F(ImportWorker, ASheetThatDoesNotOpenIsExplained) {
  RunWith(sheettest::WriteSheet(m_folder, "junk.xls", "no sheet"));
  const auto calls = host.Calls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[1], "timer:on");
  EXPECT_EQ(calls[2], "wait:数据解析中");
  EXPECT_EQ(calls[3].rfind("log:导入订单：", 0), 0u) << calls[3];
  EXPECT_EQ((std::vector<std::string>(calls.begin() + 4, calls.end())),
            (std::vector<std::string>{"clear", "timer:off", "close",
                                      "log:order import ended without orders: not a sheet that can be read (no Excel "
                                      "2003 XML and no .xls workbook that can be read)",
                                      "failed:所选文件不是可以读取的运单表格！"}));
  EXPECT_EQ(host.importing, 0);
}

// A named pipe chosen in the dialog: refused at once, not waited on.
TEST_F(ImportWorker, ANamedPipeIsRefusedAtOnce) {
  const std::string fifo = (m_folder.path() / "orders.xls").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunWith(fifo);
  const auto calls = host.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "failed:无法打开所选文件！");
  EXPECT_EQ(host.importing, 0);
}

// The program asks the import to stop (exit, account switch) while the
// sheet is read: it ends there, hands nothing over and tells nobody, and the
// wait window goes.
TEST_F(ImportWorker, AStopRequestedDuringTheReadEndsTheImport) {
  std::string sheet = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                      "<Worksheet><Table>\n";
  for (int r = 0; r < 40000; ++r) {
    sheet += "<Row><Cell><Data>YT" + std::to_string(r) + "</Data></Cell><Cell><Data>张三</Data></Cell></Row>\n";
  }
  sheet += "</Table></Worksheet></Workbook>\n";
  host.stopAt = 3;  // the read has begun when it is asked the third time
  RunWith(sheettest::WriteSheet(m_folder, "big.xls", sheet));
  const auto calls = host.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "done"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "close"), 1);
  EXPECT_EQ(calls.back(), "failed:");  // no box: the program is going
  EXPECT_GE(host.stopQuestions, 3);
  EXPECT_EQ(host.importing, 0);
}

// A small sheet whose orders would be more than the order-import page
// takes: the import stops, nothing is handed over, the user sees why and
// the log names the bound.
TEST_F(ImportWorker, OrdersOverTheBoundOfTheImportPageAreNotHandedOver) {
  // A column name of 4 MiB over a million blank rows: each order repeats it.
  const std::string sheet =
      "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table><Row><Cell><Data>" +
      std::string(4u << 20, 'n') + "</Data></Cell></Row><Row ss:Index=\"1048576\"/></Table></Worksheet></Workbook>";
  RunWith(sheettest::WriteSheet(m_folder, "amplifying.xls", sheet));
  const auto calls = host.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "done"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "result:set"), 0);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].rfind("log:order import ended without orders: too large (the encoded order text "
                                          "would be longer than its limit of " +
                                              std::to_string(kMaxOrderTextBytes) +
                                              " bytes, the most the order-import page takes",
                                          0),
            0u)
      << calls[calls.size() - 2];
  EXPECT_EQ(calls.back(), "failed:运单表格太大，无法导入！");
  EXPECT_EQ(host.importing, 0);
}

// The sheet chosen through a symbolic link is the sheet the link names.
TEST_F(ImportWorker, ASheetChosenThroughALinkIsHandedOver) {
  const std::string sheet =
      sheettest::WriteSheet(m_folder, "orders.xls", sheettest::XmlWorkbook(sheettest::XmlRows({{"运单号"}, {}, {"YT1"}})));
  const std::filesystem::path link = m_folder.path() / "latest.xls";
  std::filesystem::create_symlink(sheet, link);
  RunWith(link.string());
  const auto calls = host.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "done"), 1);
  const QByteArray sent = QByteArray::fromStdString(host.ResultAtDone());
  const QByteArray ansi = QByteArray::fromBase64(QByteArray::fromPercentEncoding(sent));
  EXPECT_EQ(platform::AnsiToUtf8Text(ansi.toStdString()), "[\n\t{\n\t\t\"运单号\" : \"YT1\"\n\t}\n]");
}

TEST_F(ImportWorker, ASheetIsHandedOverEncodedAndTheTextEmptiedAfterwards) {
  // A file name code page 936 cannot hold still opens.
  const std::string path = sheettest::WriteSheet(
      m_folder, "订单😀.xls", sheettest::XmlWorkbook(sheettest::XmlRows({{"运单号"}, {}, {"YT1"}})));
  RunWith(path);
  const auto calls = host.Calls();
  const std::vector<std::string> tail(calls.begin() + 4, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"wait:数据上传中", "result:set", "clear", "timer:off", "done", "result:",
                                            "close"}));
  // What the page receives, decoded here by other means than the client's:
  // percent-encoding, then Base64, then code page 936.
  const QByteArray sent = QByteArray::fromStdString(host.ResultAtDone());
  const QByteArray ansi = QByteArray::fromBase64(QByteArray::fromPercentEncoding(sent));
  EXPECT_EQ(platform::AnsiToUtf8Text(ansi.toStdString()), "[\n\t{\n\t\t\"运单号\" : \"YT1\"\n\t}\n]");
  EXPECT_EQ(host.importing, 0);
}

}  // namespace
}  // namespace importtest
