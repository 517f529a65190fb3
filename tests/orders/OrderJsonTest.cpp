// Sheet rows to the order JSON, its timing log and the encoded text the
// order-import page receives (decoded back here).
#include <gtest/gtest.h>

#include <QByteArray>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Base64.h"
#include "ExcelReader.h"
#include "JsonWriter.h"
#include "OrderImport.h"
#include "OrderJson.h"
#include "OrderTextEncoder.h"
#include "SheetFixtures.h"
#include "UrlEncode.h"
#include "platform/CodePage.h"

namespace {

using sheettest::XmlRows;
using sheettest::XmlWorkbook;

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// The "excelOP" log of the work folder (code page 936 converted to UTF-8).
std::string TimingLog(const testing_support::WorkFolder& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "log")) {
    if (entry.path().filename().string().rfind("excelOP", 0) == 0) {
      return platform::AnsiToUtf8Text(testing_support::ReadFileBytes(entry.path()));
    }
  }
  return {};
}

class OrderJson : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(m_folder.path() / "log"); }
  std::string Write(const std::string& name, const std::string& bytes) {
    return sheettest::WriteSheet(m_folder, name, bytes);
  }
  // A symbolic link `name` in the work folder to `target`.
  std::string Link(const std::string& name, const std::filesystem::path& target) {
    const std::filesystem::path link = m_folder.path() / name;
    std::filesystem::create_symlink(target, link);
    return link.string();
  }
  // An .xls of two shared strings whose table says it holds three.
  static std::string WithSharedStringsCut() {
    std::string bytes = sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}).Bytes();
    // The SST record: type 0x00FC, its length, then the total and the
    // unique count, 2 each.
    const std::string header("\xFC\x00", 2);
    for (size_t at = bytes.find(header); at != std::string::npos; at = bytes.find(header, at + 1)) {
      if (bytes.compare(at + 4, 8, std::string("\x02\0\0\0\x02\0\0\0", 8)) == 0) {
        bytes[at + 8] = '\x03';
        return bytes;
      }
    }
    return {};
  }
  testing_support::WorkFolder m_folder;
};

TEST(CreateOrderJsonNode, NamesDecideTheMembers) {
  json::Object node;
  CreateOrderJsonNode({"1", "2", "3", "4", "5", "6", "7"}, node,
                      {"code", "", "items", "itemsCount", "code", "name", "weight", "extra"});
  // "code" twice: its first place, its last value; "weight" has a value, "extra" none.
  json::Object expected;
  expected["code"] = "5";
  expected["itemsCount"] = "4";
  expected["name"] = "6";
  expected["weight"] = "7";
  expected["extra"] = "";
  EXPECT_TRUE(node == expected);
}

TEST_F(OrderJson, ProviderModeObjectsStartWithTheRowLabel) {
  // Names in sheet row 4, orders in rows 6 to 8 (records 4 to 6, count 7).
  const std::string path = Write("orders.xls", sheettest::XlsWithTexts({{0, {"标题"}},
                                                                         {3, {"运单号", "items", "", "收件人"}},
                                                                         {5, {"YT1", "x", "y", "张三"}},
                                                                         {6, {"YT2", "", "", "李四"}},
                                                                         {7, {"YT3", "", "", ""}}})
                                                        .Bytes());
  CString text;
  ASSERT_EQ(ExcelToOrderJson(path, text), 3);
  EXPECT_EQ(text,
            "[\n"
            "\t{\n\t\t\"5\" : \"7\",\n\t\t\"运单号\" : \"YT1\",\n\t\t\"收件人\" : \"张三\"\n\t},\n"
            "\t{\n\t\t\"5\" : \"8\",\n\t\t\"运单号\" : \"YT2\",\n\t\t\"收件人\" : \"李四\"\n\t},\n"
            "\t{\n\t\t\"5\" : \"9\",\n\t\t\"运单号\" : \"YT3\",\n\t\t\"收件人\" : \"\"\n\t}\n"
            "]");
  const std::string log = TimingLog(m_folder);
  for (const char* line : {"begin Time: 0", "OpenExcel Time: ", "LoadData Time: ", "ReadExcelFieldName Time: ",
                           "ReadExcelRowValue(3) Time: ", "CreateOrderJsonNode(3) Time: ", "Writer Time: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Provider-mode JSON as the design made it: the 936 values of each row in
// objects made by CreateOrderJsonNode, written by the array stream, the whole
// text converted to UTF-8 up to its first NUL.
std::string ProviderJsonTheLongWay(const std::string& path) {
  CExcelReader reader;
  if (!reader.OpenExcel(path) || !reader.LoadData()) return {};
  CStringArray names;
  reader.ReadExcelRowValue(2, names);
  std::ostringstream text;
  json::Writer::ArrayStream orders(text);
  for (int record = 4; record < reader.GetRowCount(); ++record) {
    CStringArray values;
    reader.ReadExcelRowValue(record, values);
    json::Object node;
    CreateOrderJsonNode(values, node, names);
    orders.Add(node);
  }
  orders.Close();
  return platform::AnsiToUtf8Text(text.str().c_str());
}

// Rows whose texts come back from code page 936 unchanged are written from
// their UTF-8 cells; the others through 936 as before. Both give the bytes
// the design's way gives, whatever the cells hold.
TEST_F(OrderJson, ProviderModeTextIsTheWriterTextConvertedToUtf8) {
  const std::vector<std::string> tricky = {
      "乗",              // its second byte in 936 is "\\", which the writer escapes
      "€",               // one byte in 936, 0x80
      "ก",               // a Thai letter 936 lacks
      "😀",              // outside the BMP
      "a\"b\\c\n\td\r",  // escapes
      "已有?问号",        // a question mark of its own
      "\xEF\xBF\xBD",     // U+FFFD
      "中文 ascii 混合",
  };
  std::vector<std::pair<int, std::vector<std::string>>> rows = {
      {0, {"标题"}},
      {3, {"运单号", "items", "", "备注", "运单号", "乗名", "ก列", "€"}},
  };
  int row = 5;
  for (const std::string& text : tricky) {
    rows.push_back({row++, {"YT" + std::to_string(row), "x", "y", text, "后来的", "纯文本", "z", "w"}});
    rows.push_back({row++, {"YT" + std::to_string(row), "", "", "普通", "", "", "", ""}});
  }
  const std::string path = Write("tricky.xls", sheettest::XlsWithTexts(rows).Bytes());
  CString text;
  OrderSheetOutcome outcome;
  ASSERT_EQ(ExcelToOrderJson(path, text, kImportLogFolder, OrderSheetBounds(), outcome),
            static_cast<int>(tricky.size() * 2));
  EXPECT_EQ(text, ProviderJsonTheLongWay(path));
  // The encoded text, made row by row, is the whole text's.
  EXPECT_EQ(outcome.encoded, EncodeOrderText(text));
  // What 936 lacks is logged with its sheet row: the names' row, the Thai
  // letter, the emoji and U+FFFD; nothing else.
  const std::string log = TimingLog(m_folder);
  for (int sheetRow : {4, 10, 12, 18}) {
    EXPECT_NE(log.find("sheet row " + std::to_string(sheetRow) + ", column "), std::string::npos) << sheetRow;
  }
  // Each under its own sheet column and name: the Thai letter is in column D.
  EXPECT_NE(log.find("sheet row 10, column 4 \"备注\": code page 936 cannot hold the text \"?\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("sheet row 4, column 7 \"?列\""), std::string::npos) << log;
  size_t errors = 0;
  for (size_t at = log.find("[ER]"); at != std::string::npos; at = log.find("[ER]", at + 1)) ++errors;
  EXPECT_EQ(errors, 4u) << log;
}

TEST_F(OrderJson, ProviderModeWithoutNamesGivesEmptyObjects) {
  const std::string path =
      Write("nameless.xls", sheettest::XlsWithTexts({{3, {"", "items"}}, {5, {"a", "b"}}, {6, {"c", "d"}}}).Bytes());
  CString text;
  ASSERT_EQ(ExcelToOrderJson(path, text), 2);
  EXPECT_EQ(text, ProviderJsonTheLongWay(path));
}

TEST_F(OrderJson, XmlModeObjectsHaveNoRowLabel) {
  const std::string path =
      Write("orders.xls", XmlWorkbook(XmlRows({{"运单号", "收件人"}, {"说明"}, {"YT1", "张三"}, {"YT2", "&#x4E2D;"}})));
  CString text;
  ASSERT_EQ(ExcelToOrderJson(path, text), 2);
  EXPECT_EQ(text,
            "[\n"
            "\t{\n\t\t\"运单号\" : \"YT1\",\n\t\t\"收件人\" : \"张三\"\n\t},\n"
            "\t{\n\t\t\"运单号\" : \"YT2\",\n\t\t\"收件人\" : \"中\"\n\t}\n"
            "]");
  const std::string log = TimingLog(m_folder);
  for (const char* line : {"GetFieldName Time: ", "NextRow(1) Time: ", "NextRow(2) Time: ", "GetCurRowValue(2) Time: ",
                           "Insert(1) Time: ", "Insert(2) Time: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("NextRow(3)"), std::string::npos);
}

TEST_F(OrderJson, SheetsWithoutOrdersGiveNothing) {
  const std::string fourRecords = Write("four.xls", sheettest::XlsWithTexts({{3, {"a"}}, {4, {"1"}}}).Bytes());
  const std::string noSheet1 = Write("other.xls", sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}, "订单").Bytes());
  const std::string twoRows = Write("two.xls", XmlWorkbook(XmlRows({{"a"}, {"b"}})));
  const std::string junk = Write("junk.xls", "not a sheet");
  for (const std::string& path : {fourRecords, noSheet1, twoRows, junk, std::string("/nonexistent.xls")}) {
    CString text;
    EXPECT_EQ(ExcelToOrderJson(path, text), 0) << path;
  }
}

// Every import that gives no orders says why: in its outcome, in the user's
// words, and as an error line of the "excelOP" log.
TEST_F(OrderJson, SheetsWithoutOrdersSayWhy) {
  using sheet::ReadFailure;
  const struct {
    const char* what;
    std::string path;
    ReadFailure failure;
    const char* message;
  } cases[] = {
      {"no file", "/nonexistent/orders.xls", ReadFailure::kCannotOpen, "无法打开所选文件！"},
      {"a folder", m_folder.path().string(), ReadFailure::kCannotOpen, "无法打开所选文件！"},
      {"a PDF", Write("a.xls", "%PDF-1.4\n"), ReadFailure::kNotASheet, "所选文件不是可以读取的运单表格！"},
      {"an empty file", Write("empty.xls", ""), ReadFailure::kNotASheet, "所选文件不是可以读取的运单表格！"},
      {"an .xlsx", Write("b.xls", std::string("PK\x03\x04", 4) + std::string(60, '\0')), ReadFailure::kXlsx,
       "不能读取 .xlsx 格式的表格，请另存为 Excel 97-2003 工作簿（*.xls）后再导入！"},
      {"an .xls without Sheet1", Write("c.xls", sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}, "订单").Bytes()),
       ReadFailure::kNoOrderSheet, "运单表格中没有名为“Sheet1”的工作表！"},
      {"an .xls with only 4 records", Write("d.xls", sheettest::XlsWithTexts({{3, {"a"}}, {4, {"1"}}}).Bytes()),
       ReadFailure::kNoOrders, "运单表格中没有运单数据！"},
      {"an XML sheet of two rows", Write("e.xls", XmlWorkbook(XmlRows({{"a"}, {"b"}}))), ReadFailure::kNoOrders,
       "运单表格中没有运单数据！"},
      {"an XML document that is no workbook", Write("f.xls", "<Other/>"), ReadFailure::kNotASheet,
       "所选文件不是可以读取的运单表格！"},
      {"an XML sheet broken after its rows",
       Write("g.xls", XmlWorkbook(XmlRows({{"a"}, {}, {"1"}})) + "<tail>"), ReadFailure::kNotASheet,
       "所选文件不是可以读取的运单表格！"},
      {"an XML sheet in an encoding not read",
       Write("h.xls", "<?xml version=\"1.0\" encoding=\"EBCDIC\"?><Workbook/>"), ReadFailure::kBadEncoding,
       "运单表格的字符编码无法识别，无法读取！"},
      {"an XML sheet with a cell beyond the sheet",
       Write("i.xls", XmlWorkbook({{{"a", 16385}}})), ReadFailure::kTooLarge, "运单表格太大，无法导入！"},
      {"an XML sheet whose cells go back", Write("j.xls", XmlWorkbook({{{"a"}, {"b", 1}}})), ReadFailure::kNotASheet,
       "所选文件不是可以读取的运单表格！"},
      {"an .xls whose string table holds fewer strings than it says", Write("k.xls", WithSharedStringsCut()),
       ReadFailure::kNotASheet, "所选文件不是可以读取的运单表格！"},
      {"a link to a folder", Link("folder-link.xls", m_folder.path()), ReadFailure::kCannotOpen, "无法打开所选文件！"},
      {"a link to nothing", Link("dangling.xls", m_folder.path() / "gone.xls"), ReadFailure::kCannotOpen,
       "无法打开所选文件！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CString json;
    OrderSheetOutcome outcome;
    EXPECT_EQ(ExcelToOrderJson(c.path, json, kImportLogFolder, OrderSheetBounds(), outcome), 0);
    EXPECT_EQ(outcome.failure, c.failure) << outcome.detail;
    EXPECT_EQ(ImportFailureMessage(outcome.failure), Ansi(c.message));
    EXPECT_NE(TimingLog(m_folder).find("nothing imported: " + std::string(sheet::ReadFailureName(c.failure))),
              std::string::npos);
  }
  // The remaining reasons have their words too; a stop has none.
  EXPECT_EQ(ImportFailureMessage(ReadFailure::kPasswordProtected), Ansi("运单表格受密码保护，无法读取！"));
  EXPECT_EQ(ImportFailureMessage(ReadFailure::kTimeLimit), Ansi("运单表格读取超时，无法导入！"));
  EXPECT_EQ(ImportFailureMessage(ReadFailure::kStopped), "");
}

// A symbolic link the user chose is followed to the sheet it names; what it
// names is checked once open, so a link to a pipe is refused at once.
TEST_F(OrderJson, ALinkToASheetImportsTheSheet) {
  const std::string xls = Write("orders.xls", sheettest::XlsWithTexts({{3, {"运单号"}}, {5, {"YT1"}}}).Bytes());
  const std::string xml = Write("orders-xml.xls", XmlWorkbook(XmlRows({{"运单号"}, {}, {"YT1"}})));
  for (const std::string& target : {xls, xml}) {
    CString direct, linked;
    ASSERT_EQ(ExcelToOrderJson(target, direct), 1) << target;
    EXPECT_EQ(ExcelToOrderJson(Link(std::filesystem::path(target).filename().string() + ".link", target), linked), 1);
    EXPECT_EQ(linked, direct);
  }
  const std::string fifo = (m_folder.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CString json;
  OrderSheetOutcome outcome;
  EXPECT_EQ(ExcelToOrderJson(Link("pipe-link.xls", fifo), json, kImportLogFolder, OrderSheetBounds(), outcome), 0);
  EXPECT_EQ(outcome.failure, sheet::ReadFailure::kCannotOpen);
}

TEST_F(OrderJson, AnXmlSheetOverItsTimeLimitImportsNothing) {
  const std::string path = Write("orders.xls", XmlWorkbook(XmlRows({{"a"}, {}, {"1"}})));
  CString json;
  OrderSheetOutcome outcome;
  OrderSheetBounds bounds;
  bounds.limit = -std::chrono::seconds(1);
  EXPECT_EQ(ExcelToOrderJson(path, json, kImportLogFolder, bounds, outcome), 0);
  EXPECT_EQ(outcome.failure, sheet::ReadFailure::kTimeLimit);
  EXPECT_TRUE(json.empty());
}

// Excel leaves empty rows out: the orders stay in their sheet rows, an empty
// row is an order of empty values as in an .xls sheet, and white space
// stays as written.
TEST_F(OrderJson, AnXmlSheetKeepsItsRowsInPlace) {
  const std::string path = std::string(SHIPDESK_XML_SHEETS_DIR) + "/excel-style.xml";
  CString text;
  ASSERT_EQ(ExcelToOrderJson(path, text), 4);
  EXPECT_EQ(text,
            "[\n"
            "\t{\n\t\t\"运单号\" : \"YT0001\",\n\t\t\"收件人\" : \"  李四  \",\n\t\t\"电话\" : \"13800138000\",\n"
            "\t\t\"备注\" : \"a   b\\tc\",\n\t\t\"重量\" : \"1.5\"\n\t},\n"
            "\t{\n\t\t\"运单号\" : \"YT0002\",\n\t\t\"收件人\" : \"\",\n\t\t\"电话\" : \"13900139000\",\n"
            "\t\t\"备注\" : \"第一行\\n第二行\",\n\t\t\"重量\" : \"\"\n\t},\n"
            "\t{\n\t\t\"运单号\" : \"\",\n\t\t\"收件人\" : \"\",\n\t\t\"电话\" : \"\",\n"
            "\t\t\"备注\" : \"\",\n\t\t\"重量\" : \"\"\n\t},\n"
            "\t{\n\t\t\"运单号\" : \"YT0003\",\n\t\t\"收件人\" : \"王五 & \\\"赵六\\\"\",\n\t\t\"电话\" : \"\",\n"
            "\t\t\"备注\" : \"<加急>\",\n\t\t\"重量\" : \"\"\n\t}\n"
            "]");
  // The records follow the sheet rows: sheet row 6 is record 4.
  EXPECT_NE(TimingLog(m_folder).find("Insert(4) Time: "), std::string::npos);
}

// A wide sheet: the members are found from the names once, not searched per
// cell; a name given twice keeps its first place and takes its last value.
TEST_F(OrderJson, AWideXmlSheetGivesEveryColumnItsMember) {
  constexpr int kColumns = 4096;
  std::vector<std::string> names, values;
  for (int c = 0; c < kColumns; ++c) {
    names.push_back(c == kColumns - 1 ? "c0" : "c" + std::to_string(c));
    values.push_back("v" + std::to_string(c));
  }
  const std::string path = Write("wide.xls", XmlWorkbook(XmlRows({names, {}, values, values})));
  CString text;
  ASSERT_EQ(ExcelToOrderJson(path, text), 2);
  json::Array array;
  for (int r = 0; r < 2; ++r) {
    json::Object node;
    CreateOrderJsonNode(CStringArray(values.begin(), values.end()), node, CStringArray(names.begin(), names.end()));
    array.Insert(node);
  }
  std::ostringstream expected;
  json::Writer::Write(array, expected);
  EXPECT_EQ(text, expected.str());
  EXPECT_NE(text.find("\"c0\" : \"v4095\""), std::string::npos);
}

TEST_F(OrderJson, TextCodePage936CannotHoldIsLoggedWithItsRow) {
  const std::string path = Write("emoji.xls", XmlWorkbook(XmlRows({{"运单号", "备注"}, {}, {"YT1", "好😀"}})));
  CString text;
  ASSERT_EQ(ExcelToOrderJson(path, text), 1);
  const std::string log = TimingLog(m_folder);
  EXPECT_NE(log.find("[ER]"), std::string::npos) << log;
  EXPECT_NE(log.find("sheet row 3, column 2 \"备注\""), std::string::npos) << log;
}

TEST_F(OrderJson, TheLargestProviderSheetImports) {
  // 65,536 sheet rows, the most an Excel 97-2003 sheet has.
  biff::Workbook book;
  book.Sheet("Sheet1").Text(3, 0, "运单号").Text(3, 1, "重量");
  for (int row = 5; row < 65536; ++row) book.Integer(row, 0, row).Number(row, 1, 0.5);
  CString text;
  ASSERT_EQ(ExcelToOrderJson(Write("big.xls", book.Bytes()), text), 65531);
  EXPECT_NE(text.find("\"5\" : \"65537\",\n\t\t\"运单号\" : \"65535\",\n\t\t\"重量\" : \"0.5\""), std::string::npos);
}

TEST(EncodeOrderText, DecodesBackToTheJsonInCodePage936) {
  const CString json = "[\n\t{\n\t\t\"收件人\" : \"张三+李四/王五=\"\n\t}\n]";
  const CString encoded = EncodeOrderText(json);
  // Only characters a form field carries unescaped, and "%XX".
  for (char c : encoded) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%') << c;
  const QByteArray base64 = QByteArray::fromPercentEncoding(QByteArray::fromStdString(encoded));
  const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded).toStdString(), Ansi(json.c_str()));
}

// The text is encoded in pieces: the pieces' seams (inside UTF-8 characters,
// malformed sequences, Base64 groups) change nothing.
TEST(EncodeOrderText, GivesWhatEncodingTheWholeTextGives) {
  auto wholeWay = [](const CString& json) {
    return CURLEncode().Encode(CBase64().Encode(platform::Utf8ToAnsiText(json.c_str())).c_str());
  };
  const std::vector<std::string> fillers = {"中", "a中", "ab中", "€", "\xE4\xB8", "\x80\x80", "ก", "😀", "+/="};
  for (const std::string& filler : fillers) {
    std::string json;
    while (json.size() < (100u << 10)) json += filler + std::to_string(json.size() % 7);
    EXPECT_EQ(EncodeOrderText(json), wholeWay(json)) << filler;
    // Given in pieces cut anywhere, as the orders are made.
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{4093}}) {
      OrderTextEncoder encoder;
      for (size_t at = 0; at < json.size(); at += piece) encoder.Add(std::string_view(json).substr(at, piece));
      EXPECT_EQ(encoder.Finish(), wholeWay(json)) << filler << " " << piece;
    }
  }
  const CString withNul = std::string("[\"中\"]\0[\"文\"]", 11);
  EXPECT_EQ(EncodeOrderText(withNul), wholeWay(withNul));
  EXPECT_EQ(EncodeOrderText(""), "");
}

}  // namespace
