// The order sheet reader on both kinds of sheet, as a table of cases: what
// each file opens as, its column names and its order rows (provider-mode
// texts converted back to UTF-8 for the comparison).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>


#include "ExcelReader.h"
#include "SheetFixtures.h"
#include "platform/CodePage.h"

namespace {

using sheettest::XmlCell;
using sheettest::XmlRow;
using sheettest::XmlRows;
using sheettest::XmlWorkbook;
using Rows = std::vector<std::vector<std::string>>;

// The result of one read, compared whole with the table. A read that stops early leaves the
// remaining fields at their defaults, so a file that does not open gives no names and no rows, and
// a workbook without "Sheet1" keeps loaded at 0.
struct SheetRead {
  int opened = 0;
  int mode = -1;
  int loaded = 0;  // provider mode: "Sheet1" found
  std::vector<std::string> names;
  Rows rows;
};

std::vector<std::string> Utf8(const CStringArray& values, bool ansi) {
  std::vector<std::string> out;
  // XML-mode values are compared as they come; only provider-mode values need converting before
  // they can equal the UTF-8 literals of the table.
  for (const CString& value : values) out.push_back(ansi ? platform::AnsiToUtf8Text(value) : value);
  return out;
}

// Reads the sheet under the import's rules.
SheetRead ReadAll(const std::string& path) {
  SheetRead read;
  CExcelReader reader;
  read.opened = reader.OpenExcel(path);
  // The mode is taken before the check on opened, so that a refused file's mode (-1) is compared
  // too.
  read.mode = reader.GetMode();
  if (!read.opened) return read;
  if (read.mode == 0) {
    read.loaded = reader.LoadData();
    if (!read.loaded) return read;
    const int count = reader.GetRowCount();
    // Reader row k is sheet row k + 2 counted from 1, because the heading row is no record. Row 2
    // is therefore sheet row 4, the names, and exists only when the count is above 2.
    if (count > 2) {
      CStringArray names;
      reader.ReadExcelRowValue(2, names);
      read.names = Utf8(names, true);
    }
    // Row 3, the caption under the names, is skipped; orders start at reader row 4, which is sheet
    // row 6. The first value of each row is a label, k + 3: "7" for the first order, and "5" for
    // the names at row 2.
    for (int k = 4; k < count; ++k) {
      CStringArray values;
      reader.ReadExcelRowValue(k, values);
      read.rows.push_back(Utf8(values, true));
    }
  } else {
    CStringArray names;
    reader.GetFieldName(names);
    read.names = Utf8(names, false);
    // NextRow moves before it reads, so it must come before each GetCurRowValue. The first call
    // already lands on the third row of the sheet: the names and the caption row never appear
    // among the orders.
    while (reader.NextRow()) {
      CStringArray values;
      reader.GetCurRowValue(values);
      read.rows.push_back(Utf8(values, false));
    }
  }
  return read;
}

// One line of the table. The bytes are made by a function, so a workbook is built when its test
// runs and not while the table is initialised. The loaded field stands last with a default, so
// only the case without "Sheet1" has to give it.
struct SheetCase {
  const char* name;
  std::function<std::string()> bytes;
  int opened;
  int mode;
  std::vector<std::string> names;
  Rows rows;
  int loaded = 1;
};

// Well-formed XML with the given number of elements nested inside Workbook, so a refusal comes
// from the depth and not from a missing end tag.
std::string Deep(int depth) {
  std::string text = "<Workbook>";
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text + "</Workbook>";
}

// A .xls order sheet: headings in sheet row 1, names in sheet row 4, one
// order of every kind of value in sheet row 6.
std::string XlsAllValueKinds() {
  biff::Workbook book;
  book.Sheet("Sheet1");
  book.Text(0, 0, "标题").Text(3, 0, "数量").Text(3, 1, "电话").Text(3, 2, "重量").Text(3, 3, "日期");
  book.Text(3, 4, "时间戳").Text(3, 5, "时刻").Text(3, 6, "备注").Text(3, 7, "收件人").Text(3, 8, "公式");
  // Sheet row 5 is the caption row; its text must not turn up in the expected orders.
  book.Text(4, 0, "说明行");
  // The day serial 45413 is 2024/5/1, and 13800138000 must come back with all its digits, not in
  // exponent form.
  book.Integer(5, 0, 42).Number(5, 1, 13800138000.0).Number(5, 2, 1.5).Date(5, 3, 45413);
  // The fraction of a serial is the time of day: 0.5 + 5/86400 reads as 12:00:05, and 0.25 as
  // 6:00:00 without a date.
  book.DateTime(5, 4, 45413.5 + 5.0 / 86400).Time(5, 5, 0.25).Blank(5, 6).Text(5, 7, "张三").Formula(5, 8, 3);
  // Only two cells of this row are filled. In this mode a row keeps the full width of the sheet,
  // so the other seven come back as empty values.
  book.Number(6, 2, -0.1).Text(6, 7, "李四");
  return book.Bytes();
}

const SheetCase kCases[] = {
    {"xml: names, a caption row, two orders (Chinese, a number)",
     [] {
       return XmlWorkbook({{{"运单号"}, {"收件人"}, {"电话"}},
                           {{"说明"}},
                           {{"YT001"}, {"张三"}, {"13800138000", 0, "Number"}},
                           {{"YT002"}, {"李四"}, {"1.5", 0, "Number"}}});
     },
     1, 1, {"运单号", "收件人", "电话"}, {{"YT001", "张三", "13800138000"}, {"YT002", "李四", "1.5"}}},
    {"xml: an omitted cell (ss:Index) leaves a gap, not a shift",
     [] {
       // The second field of a cell is its ss:Index, counted from 1: "3" goes to column 3, column
       // 2 is left empty, and "4" follows in column 4. An XML row ends at its last cell, so {"x",
       // 2} gives two values and not four.
       return XmlWorkbook({{{"a"}, {"b"}, {"c"}, {"d"}},
                           {},
                           {{"1"}, {"3", 3}, {"4"}},
                           {{"x", 2}},
                           {{"y", 2}, {"z", 4}}});
     },
     1, 1, {"a", "b", "c", "d"}, {{"1", "", "3", "4"}, {"", "x"}, {"", "y", "", "z"}}},
    {"xml: character references and entities keep their characters",
     [] { return XmlWorkbook({{{"&#x4E2D;&#22269;"}}, {}, {{"&amp;&lt;&gt;&quot;"}}}); },
     1, 1, {"中国"}, {{"&<>\""}}},
    {"xml: a styled empty cell and formatted text give empty values",
     [] {
       // The third cell is written as plain text first, to be exchanged below for formatted text,
       // whose Data element holds markup in another namespace.
       std::string text = XmlWorkbook({{{"a"}, {"b"}, {"c"}}, {}, {{"1"}, {"", 0, "", true}, {"PLACEHOLDER"}}});
       const std::string formatted =
           "<Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>粗体</B></Data>";
       // The search text must match what XmlWorkbook writes, character for character. If it did
       // not, find would give npos and replace would throw std::out_of_range.
       text.replace(text.find("<Data ss:Type=\"String\">PLACEHOLDER</Data>"),
                    std::string("<Data ss:Type=\"String\">PLACEHOLDER</Data>").size(), formatted);
       return text;
     },
     1, 1, {"a", "b", "c"}, {{"1", "", ""}}},
    {"xml: exactly two rows give names and no orders",
     [] { return XmlWorkbook(XmlRows({{"a", "b"}, {"caption"}})); }, 1, 1, {"a", "b"}, {}},
    {"xml: the first worksheet is read whatever its name",
     [] { return XmlWorkbook(XmlRows({{"a"}, {}, {"1"}}), "订单"); }, 1, 1, {"a"}, {{"1"}}},
    {"xml: a document without the Workbook path has no names and no rows",
     [] { return std::string("<?xml version=\"1.0\"?><Other><Row/></Other>"); }, 1, 1, {}, {}},
    {"xml: 10,000-deep nesting is refused before parsing", [] { return Deep(10000); }, 0, -1, {}, {}},
    {"neither format", [] { return std::string("运单号,收件人\nYT001,张三\n"); }, 0, -1, {}, {}},
    {"an empty file", [] { return std::string(); }, 0, -1, {}, {}},
    {"xls: every kind of value, row labels from 5 and 7",
     XlsAllValueKinds, 1, 0, {"5", "数量", "电话", "重量", "日期", "时间戳", "时刻", "备注", "收件人", "公式"},
     // A formula cell gives its cached result.
     {{"7", "42", "13800138000", "1.5", "2024/5/1", "2024/5/1 12:00:05", "6:00:00", "", "张三", "3"},
      {"8", "", "", "-0.1", "", "", "", "", "李四", ""}}},
    {"xls: a workbook without Sheet1 opens but has no records",
     [] { return sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}, "订单").Bytes(); }, 1, 0, {}, {}, 0},
    {"xls: sheet1 is found whatever its letter case",
     [] { return sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}, "sheet1").Bytes(); }, 1, 0, {"5", "a"},
     {{"7", "1"}}},
    {"xls: Sheet1 is found among other sheets",
     [] {
       // The other sheet comes first, so a reader that took the first sheet, as the XML mode does,
       // would fail here.
       biff::Workbook book;
       book.Sheet("说明").Text(0, 0, "不是订单");
       book.Sheet("Sheet1").Text(3, 0, "a").Text(3, 1, "b").Text(5, 0, "1").Text(5, 1, "2");
       return book.Bytes();
     },
     1, 0, {"5", "a", "b"}, {{"7", "1", "2"}}},
    {"xls: a merged range keeps its value in its first cell",
     [] {
       biff::Workbook book = sheettest::XlsWithTexts({{3, {"a", "b", "c"}}, {5, {"合并", "", "z"}}});
       // The range covers row 5, columns 0 and 1; "z" in column 2 lies outside it and must not
       // shift.
       book.Merge(5, 5, 0, 1);
       return book.Bytes();
     },
     1, 0, {"5", "a", "b", "c"}, {{"7", "合并", "", "z"}}},
    {"xls: a cell of 4,000 characters",
     [] { return sheettest::XlsWithTexts({{3, {"a", "b"}}, {5, {std::string(4000, 'x'), "中"}}}).Bytes(); },
     1, 0, {"5", "a", "b"}, {{"7", std::string(4000, 'x'), "中"}}},
    {"xml: a cell of 32,767 characters",
     [] { return XmlWorkbook(XmlRows({{"a", "b"}, {}, {std::string(32767, 'x'), "中"}})); },
     1, 1, {"a", "b"}, {{std::string(32767, 'x'), "中"}}},
    {"xls: a truncated workbook does not open",
     [] {
       const std::string whole = XlsAllValueKinds();
       // The first half keeps the start of the file, so the content still begins like a workbook
       // and the refusal has to come from what is cut off.
       return whole.substr(0, whole.size() / 2);
     },
     0, -1, {}, {}},
    {"xls: a compound-file signature followed by junk does not open",
     [] { return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(4000, '\x5A'); }, 0, -1, {}, {}},
};

class SheetCases : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetCases, ReadsAsTheImportExpects) {
  const SheetCase& c = GetParam();
  testing_support::WorkFolder folder;
  // Both kinds of sheet are written under the same .xls name, so the mode expected below can only
  // come from the content.
  const SheetRead read = ReadAll(sheettest::WriteSheet(folder, "orders.xls", c.bytes()));
  EXPECT_EQ(read.opened, c.opened);
  EXPECT_EQ(read.mode, c.mode);
  // ReadAll sets loaded in provider mode only; an XML case would compare its 0 with the table's
  // default of 1.
  if (c.mode == 0) {
    EXPECT_EQ(read.loaded, c.loaded);
  }
  EXPECT_EQ(read.names, c.names);
  EXPECT_EQ(read.rows, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SheetCase>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so the descriptions in the table cannot serve. The number is the
                           // position in kCases: a case put in the middle renumbers those after
                           // it.
                           return "case" + std::to_string(info.index);
                         });

TEST(ExcelReader, ValuesCodePage936CannotHoldAreReported) {
  testing_support::WorkFolder folder;
  {
    CExcelReader reader;
    // The emoji is the value without a place in the code page. The "a?" beside it holds a real
    // question mark and must not be reported as a replaced character.
    ASSERT_EQ(reader.OpenExcel(sheettest::WriteSheet(
                  folder, "x.xls", XmlWorkbook(XmlRows({{"a", "b", "c"}, {}, {"中", "😀", "a?"}})))),
              1);
    ASSERT_EQ(reader.NextRow(), 1);
    CStringArray values;
    reader.GetCurRowValue(values);
    EXPECT_EQ(reader.GetUnconvertibleValues(), std::vector<int>{1});
  }
  {
    CExcelReader reader;
    ASSERT_EQ(reader.OpenExcel(sheettest::WriteSheet(
                  folder, "y.xls", sheettest::XlsWithTexts({{3, {"a", "b"}}, {5, {"😀", "ok"}}}).Bytes())),
              1);
    ASSERT_EQ(reader.LoadData(), 1);
    CStringArray values;
    reader.ReadExcelRowValue(4, values);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(reader.GetUnconvertibleValues(), std::vector<int>{1});  // position 0 is the row label
  }
}

// Entities declared in a document type are never expanded: a document with
// a document type is refused as no sheet that can be read, before any row
// (a bomb of entities costs nothing).
TEST(ExcelReader, AnEntityExpansionBombIsRefused) {
  std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY a0 \"boom\">";
  for (int i = 1; i < 10; ++i) {
    std::string refs;
    // Each entity names the one before it ten times, so a9 would expand to 10^9 copies of "boom",
    // some 4 GB of text.
    for (int k = 0; k < 10; ++k) refs += "&a" + std::to_string(i - 1) + ";";
    dtd += "<!ENTITY a" + std::to_string(i) + " \"" + refs + "\">";
  }
  dtd += "]>";
  const std::string book = XmlWorkbook({{{"a"}}, {}, {{"&a9;"}}});
  testing_support::WorkFolder folder;
  // The helper's own XML declaration is cut off, since the text in front already has one and a
  // second would make the document malformed for another reason than the one tested.
  const std::string path = sheettest::WriteSheet(folder, "bomb.xls", dtd + book.substr(book.find("<Workbook")));
  CExcelReader reader;
  const int opened = reader.OpenExcel(path);
  bool anyRow = false;
  // The refusal may come at opening or at the first row; the test accepts either, as long as no
  // row is given and the failure is kNotASheet.
  if (opened && reader.GetMode() == 1) anyRow = reader.NextRow();
  EXPECT_FALSE(anyRow);
  EXPECT_EQ(reader.GetFailure(), sheet::ReadFailure::kNotASheet) << sheet::ReadFailureName(reader.GetFailure());
  // The same workbook without the document type (and its entity) reads its row.
  const SheetRead plain =
      ReadAll(sheettest::WriteSheet(folder, "plain.xls", XmlWorkbook({{{"a"}}, {}, {{"boom"}}})));
  ASSERT_EQ(plain.rows.size(), 1u);
  EXPECT_EQ(plain.rows[0].back(), "boom");
}

// A string longer than one record of the shared string table continues over
// several CONTINUE records and reads back whole, and its neighbour keeps its
// own text.
TEST(ExcelReader, AStringOverSeveralRecordsReadsBackWhole) {
  testing_support::WorkFolder folder;
  std::string cjk;
  // In UTF-16 these are 40,000 bytes, while a BIFF8 record holds at most 8,224, so the string
  // needs at least five records.
  for (int i = 0; i < 20000; ++i) cjk += "中";
  const SheetRead read = ReadAll(sheettest::WriteSheet(
      folder, "long.xls",
      sheettest::XlsWithTexts({{3, {"a", "b"}}, {5, {std::string(32767, 'x'), "中"}}, {6, {cjk, "邻"}}}).Bytes()));
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0], (std::vector<std::string>{"7", std::string(32767, 'x'), "中"}));
  EXPECT_EQ(read.rows[1], (std::vector<std::string>{"8", cjk, "邻"}));
}

TEST(ExcelReader, ManySharedStringsOverContinueRecordsReadBack) {
  biff::Workbook book;
  book.Sheet("Sheet1").Text(3, 0, "收件人");
  // The 3,000 different strings take far more than one record together, so the table is split
  // among many short strings instead of inside one long one.
  for (int row = 5; row < 3005; ++row) book.Text(row, 0, "收件人" + std::to_string(row));
  testing_support::WorkFolder folder;
  const SheetRead read = ReadAll(sheettest::WriteSheet(folder, "many.xls", book.Bytes()));
  ASSERT_EQ(read.rows.size(), 3000u);
  for (size_t i = 0; i < read.rows.size(); ++i) {
    // Row i of the result is sheet index i + 5, labelled i + 7. The assertion stops at the first
    // wrong row, where one shifted string could otherwise report thousands.
    ASSERT_EQ(read.rows[i], (std::vector<std::string>{std::to_string(i + 7), "收件人" + std::to_string(i + 5)}));
  }
}

TEST(ExcelReader, PastTheLastRowItStaysThere) {
  testing_support::WorkFolder folder;
  CExcelReader reader;
  ASSERT_EQ(reader.OpenExcel(sheettest::WriteSheet(folder, "x.xls", XmlWorkbook(XmlRows({{"a"}, {}, {"1"}})))), 1);
  EXPECT_EQ(reader.NextRow(), 1);
  EXPECT_EQ(reader.NextRow(), 0);
  EXPECT_EQ(reader.NextRow(), 0);
  CStringArray values;
  // After the end there is no current row: the "1" of the last order must not be given again.
  reader.GetCurRowValue(values);
  EXPECT_TRUE(values.empty());
}

// A few kilobytes declaring far more cells than the bound in "Sheet1": the
// workbook does not open. Cells of other sheets do not count: only "Sheet1"
// is read (XlsReaderTest.cpp measures the memory of both).
TEST(ExcelReader, AWorkbookDeclaringTooManyCellsOpensNothing) {
  const biff::Workbook huge = sheettest::HugeDeclaredWorkbook();
  const biff::Workbook many = sheettest::ManyLargeSheetsWorkbook();
  testing_support::WorkFolder folder;
  EXPECT_EQ(ReadAll(sheettest::WriteSheet(folder, "huge.xls", huge.Bytes())).opened, 0);
  const SheetRead read = ReadAll(sheettest::WriteSheet(folder, "many.xls", many.Bytes()));
  EXPECT_EQ(read.opened, 1);
  EXPECT_EQ(read.rows, (Rows{{"7", "b"}}));
}

TEST(ExcelReader, AFileThatIsNotThereDoesNotOpen) {
  CExcelReader reader;
  EXPECT_EQ(reader.OpenExcel("/nonexistent/orders.xls"), 0);
  EXPECT_EQ(reader.GetMode(), -1);
}

}  // namespace
