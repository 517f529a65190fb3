// The .xls reader: workbooks written by the real tools (xlwt, LibreOffice)
// against the texts python3-xlrd read from them when they were made; records
// written by hand for what those tools do not write (string pieces split in
// every place a CONTINUE record may split them, BIFF5, embedded charts); the
// reasons a workbook gives no sheet; and hostile compound files, refused
// within bounds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>

#include "BiffWorkbook.h"
#include "CompoundFile.h"
#include "NumberFormats.h"
#include "SheetCellText.h"
#include "SheetFixtures.h"
#include "XlsWorkbook.h"

namespace {

using biff::Put16;
using biff::Put32;
using biff::PutDouble;
using biff::Record;
using sheet::XlsFailure;

// ---------------------------------------------------------------------------
// Workbooks made by the real tools (tests/orders/fixtures/make_xls_fixtures.py).

struct Expected {
  std::uint32_t rows = 0, columns = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> cells;
};

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

Expected ReadExpected(const std::string& path) {
  Expected expected;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  std::sscanf(line.c_str(), "rows %u columns %u", &expected.rows, &expected.columns);
  while (std::getline(in, line)) {
    const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    const auto row = static_cast<std::uint32_t>(std::stoul(line.substr(0, tab1)));
    const auto column = static_cast<std::uint32_t>(std::stoul(line.substr(tab1 + 1, tab2 - tab1 - 1)));
    expected.cells[{row, column}] = Unescape(line.substr(tab2 + 1));
  }
  return expected;
}

class ToolFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolFixtures, EveryCellReadsAsXlrdReadIt) {
  const std::string path = std::string(SHIPDESK_XLS_FIXTURES) + "/" + GetParam();
  const Expected expected = ReadExpected(path + ".expected");
  ASSERT_GT(expected.cells.size(), 10u) << path;
  const sheet::WorkbookGrid grid = sheet::ReadXlsWorkbook(path);
  ASSERT_EQ(grid.failure, XlsFailure::kNone) << sheet::XlsFailureName(grid.failure);
  ASSERT_EQ(grid.status, sheet::WorkbookGrid::kSheetRead);
  // xlrd leaves out blank cells that only carry formatting; the grid keeps them.
  EXPECT_GE(grid.rows, expected.rows);
  EXPECT_GE(grid.columns, expected.columns);
  for (std::uint32_t row = 0; row < std::max(grid.rows, expected.rows); ++row) {
    for (std::uint32_t column = 0; column < std::max(grid.columns, expected.columns); ++column) {
      const auto want = expected.cells.find({row, column});
      const std::string wanted = want == expected.cells.end() ? "" : want->second;
      const std::string got(grid.Cell(row, column).value_or(""));
      ASSERT_EQ(got.size(), wanted.size()) << GetParam() << " row " << row << " column " << column;
      ASSERT_EQ(got, wanted) << GetParam() << " row " << row << " column " << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Xls, ToolFixtures,
                         ::testing::Values("xlwt-long-texts.xls", "xlwt-dates-1900.xls", "xlwt-dates-1904.xls",
                                           "libreoffice-biff8.xls"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The cases the fixtures were made for, named, so a failure says which.
TEST(ToolFixtures, LongTextsFormulasAndFarDatesAreAllThere) {
  const std::string dir = SHIPDESK_XLS_FIXTURES;
  const sheet::WorkbookGrid texts = sheet::ReadXlsWorkbook(dir + "/xlwt-long-texts.xls");
  ASSERT_EQ(texts.failure, XlsFailure::kNone);
  EXPECT_EQ(texts.Cell(5, 0)->size(), 20000u * 3);  // 20,000 CJK characters
  EXPECT_EQ(*texts.Cell(5, 1), "张三");               // the neighbour keeps its own text
  EXPECT_EQ(texts.Cell(6, 0)->size(), 20000u);
  EXPECT_EQ(*texts.Cell(6, 1), "李四");

  const sheet::WorkbookGrid office = sheet::ReadXlsWorkbook(dir + "/libreoffice-biff8.xls");
  ASSERT_EQ(office.failure, XlsFailure::kNone);
  EXPECT_EQ(office.Cell(5, 0)->size(), 8000u * 3);
  EXPECT_EQ(office.Cell(6, 0)->size(), 20000u);
  EXPECT_EQ(*office.Cell(5, 2), "0.2");
  EXPECT_EQ(*office.Cell(5, 3), "0");
  EXPECT_EQ(office.Cell(5, 4)->size(), 9000u * 3);  // a formula's long text result
  EXPECT_EQ(*office.Cell(6, 2), "#DIV/0!");
  EXPECT_EQ(*office.Cell(6, 3), "abcd");
  EXPECT_EQ(*office.Cell(7, 2), "-1");
  EXPECT_EQ(*office.Cell(7, 3), "2200/1/1");

  for (const char* name : {"/xlwt-dates-1900.xls", "/xlwt-dates-1904.xls"}) {
    const sheet::WorkbookGrid dates = sheet::ReadXlsWorkbook(dir + name);
    ASSERT_EQ(dates.failure, XlsFailure::kNone) << name;
    EXPECT_EQ(*dates.Cell(9, 0), "2100/3/1") << name;
    EXPECT_EQ(*dates.Cell(10, 0), "2200/1/1") << name;
    EXPECT_EQ(*dates.Cell(11, 0), "9999/12/31") << name;
    EXPECT_EQ(*dates.Cell(12, 1), "9999/12/31 23:59:59") << name;
    EXPECT_EQ(*dates.Cell(13, 4), "8:05:09") << name;
  }
}

// Streams below 4 KiB live in the mini stream: LibreOffice's own small
// streams beside the workbook read as xlrd read them (172 and 73 bytes).
TEST(ToolFixtures, SmallStreamsReadFromTheMiniStream) {
  std::ifstream in(std::string(SHIPDESK_XLS_FIXTURES) + "/libreoffice-biff8.xls", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  sheet::CompoundFile file;
  ASSERT_EQ(file.Open(bytes), sheet::CompoundFile::Result::kOk);
  std::string_view stream;
  std::string copy;
  ASSERT_TRUE(file.ReadStream(u"\x05SummaryInformation", stream, copy));
  EXPECT_EQ(stream.size(), 172u);
  EXPECT_EQ(stream.substr(0, 4), std::string_view("\xFE\xFF\x00\x00", 4));
  ASSERT_TRUE(file.ReadStream(u"\x01" "CompObj", stream, copy));
  EXPECT_EQ(stream.size(), 73u);
  EXPECT_EQ(stream.substr(0, 4), std::string_view("\x01\x00\xFE\xFF", 4));
  EXPECT_TRUE(file.ReadStream(u"workbook", stream, copy));  // names compared without case
  EXPECT_FALSE(file.ReadStream(u"Book", stream, copy));
}

// ---------------------------------------------------------------------------
// Records written by hand.

std::string Bof(std::uint16_t version, std::uint16_t kind) {
  std::string data;
  Put16(data, version);
  Put16(data, kind);
  if (version == 0x0600) data.append(12, '\0');
  else data.append(4, '\0');
  return Record(0x0809, data);
}
std::string Eof() { return Record(0x000A, {}); }

std::string Cell(std::uint16_t type, int row, int column, int xf, const std::string& payload) {
  std::string data;
  Put16(data, static_cast<std::uint32_t>(row));
  Put16(data, static_cast<std::uint32_t>(column));
  Put16(data, static_cast<std::uint32_t>(xf));
  return Record(type, data + payload);
}
std::string Number(int row, int column, int xf, double value) {
  std::string payload;
  PutDouble(payload, value);
  return Cell(0x0203, row, column, xf, payload);
}
std::string LabelSst(int row, int column, std::uint32_t index) {
  std::string payload;
  Put32(payload, index);
  return Cell(0x00FD, row, column, 0, payload);
}
std::string Utf16(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) Put16(out, c);
  return out;
}
// A BIFF8 string with a 16-bit count, whole.
std::string String8(std::u16string_view text) {
  std::string out;
  Put16(out, static_cast<std::uint32_t>(text.size()));
  out += '\x01';
  return out + Utf16(text);
}
std::string Format(std::uint16_t index, std::u16string_view code) {
  std::string data;
  Put16(data, index);
  return Record(0x041E, data + String8(code));
}
std::string Xf(std::uint16_t format) {
  std::string data;
  Put16(data, 0);
  Put16(data, format);
  data.append(16, '\0');
  return Record(0x00E0, data);
}
std::string BoundSheet(std::uint32_t offset, std::u16string_view name) {
  std::string data;
  Put32(data, offset);
  data += '\0';
  data += '\0';
  data += static_cast<char>(name.size());
  data += '\x01';
  return Record(0x0085, data + Utf16(name));
}
std::string Formula(int row, int column, int xf, const std::string& result) {
  std::string payload = result;
  Put16(payload, 0);
  Put32(payload, 0);
  Put16(payload, 0);  // no tokens: only the cached result matters here
  return Cell(0x0006, row, column, xf, payload);
}
std::string SpecialResult(std::uint8_t kind, std::uint8_t value) {
  std::string result(8, '\0');
  result[0] = static_cast<char>(kind);
  result[2] = static_cast<char>(value);
  result[6] = result[7] = '\xFF';
  return result;
}

// A BIFF8 workbook stream: globals (the given records after the BOF), then
// one sheet per name with its cell records.
std::string Biff8Stream(const std::string& globals, const std::vector<std::pair<std::u16string, std::string>>& sheets,
                        std::uint16_t version = 0x0600) {
  std::vector<std::uint32_t> offsets(sheets.size(), 0);
  auto build = [&] {
    std::string out = Bof(version, 0x0005) + globals;
    for (size_t i = 0; i < sheets.size(); ++i) out += BoundSheet(offsets[i], sheets[i].first);
    return out + Eof();
  };
  std::string stream = build();
  for (size_t i = 0; i < sheets.size(); ++i) {
    offsets[i] = static_cast<std::uint32_t>(stream.size());
    stream += Bof(version, 0x0010) + sheets[i].second + Eof();
  }
  const std::string head = build();
  return head + stream.substr(head.size());
}

// The shared strings of the hand-made workbook: every way a string may be
// split over CONTINUE records.
//  0 "ab中文cd": compressed, continued wide, continued compressed; with rich
//    text runs and extended data that continue over two more records
//  1 "next": starts right after the extended data
//  2 "尾": its header ends its record; the characters follow a flag byte
//  3 "😀x": a surrogate pair split over a record boundary
std::string SplitSharedStrings() {
  std::string sst;
  Put32(sst, 4);
  Put32(sst, 4);
  Put16(sst, 6);
  sst += '\x0C';  // compressed, rich text, extended data
  Put16(sst, 2);  // two runs: 8 bytes
  Put32(sst, 6);  // six bytes of extended data
  sst += "ab";
  std::string c1 = "\x01" + Utf16(u"中文");
  std::string c2 = std::string("\x00", 1) + "cd" + std::string("\x01\x00\x02", 3);
  std::string c3 = std::string("\x00\x03\x00\x04\x00", 5) + std::string("\xAA\xBB", 2);
  std::string c4 = std::string("\xCC\xDD\xEE\xFF", 4);
  Put16(c4, 4);
  c4 += '\x00';
  c4 += "next";
  Put16(c4, 1);
  c4 += '\x01';  // header only: the record ends here
  std::string c5 = "\x01" + Utf16(u"尾");
  Put16(c5, 3);
  c5 += '\x01';
  c5 += Utf16(u"\xD83D");
  std::string c6 = "\x01" + Utf16(u"\xDE00x");
  return Record(0x00FC, sst) + Record(0x003C, c1) + Record(0x003C, c2) + Record(0x003C, c3) + Record(0x003C, c4) +
         Record(0x003C, c5) + Record(0x003C, c6);
}

// Every kind of cell record. Formats: xf 0 general, 1 the built-in date
// (14), 2 a workbook date format, 3 a number format with a quoted "h", 4 the
// built-in date and time (22).
std::string HandMadeGlobals(bool date1904) {
  std::string dateMode;
  Put16(dateMode, date1904 ? 1 : 0);
  return Record(0x0022, dateMode) + Format(164, u"yyyy\"年\"m\"月\"d\"日\"") + Format(165, u"\"h\" 0.00") + Xf(0) +
         Xf(14) + Xf(164) + Xf(165) + Xf(22) + SplitSharedStrings();
}

std::string HandMadeCells() {
  std::string cells;
  for (int i = 0; i < 4; ++i) cells += LabelSst(0, i, static_cast<std::uint32_t>(i));
  auto rk = [](int row, int column, int xf, std::uint32_t value) {
    std::string payload;
    Put32(payload, value);
    return Cell(0x027E, row, column, xf, payload);
  };
  cells += Number(1, 0, 0, 1.5) + rk(1, 1, 0, (42u << 2) | 2) + rk(1, 2, 0, (150u << 2) | 3) +
           rk(1, 3, 0, 0x3FE00000) + rk(1, 4, 0, static_cast<std::uint32_t>(-7 * 4) | 2);
  {  // MULRK over columns 0 to 2 of row 2: a number, a date, a number in a quoted-h format
    std::string data;
    Put16(data, 2);
    Put16(data, 0);
    for (const auto& [xf, value] : std::vector<std::pair<int, std::uint32_t>>{
             {0, (1u << 2) | 2}, {2, (45413u << 2) | 2}, {3, (5u << 2) | 2}}) {
      Put16(data, static_cast<std::uint32_t>(xf));
      Put32(data, value);
    }
    Put16(data, 2);
    cells += Record(0x00BD, data);
  }
  std::string boolTrue = {'\x01', '\x00'}, boolFalse = {'\x00', '\x00'}, div0 = {'\x07', '\x01'};
  cells += Cell(0x0205, 3, 0, 0, boolTrue) + Cell(0x0205, 3, 1, 0, boolFalse) + Cell(0x0205, 3, 2, 0, div0);
  cells += Cell(0x0201, 3, 3, 0, {});
  {  // MULBLANK over columns 4 to 6
    std::string data;
    Put16(data, 3);
    Put16(data, 4);
    for (int i = 0; i < 3; ++i) Put16(data, 0);
    Put16(data, 6);
    cells += Record(0x00BE, data);
  }
  std::string number;
  PutDouble(number, 45413.5);
  cells += Formula(4, 0, 4, number);  // a date and time result
  cells += Formula(4, 1, 0, SpecialResult(1, 1)) + Formula(4, 2, 0, SpecialResult(2, 0x2A)) +
           Formula(4, 3, 0, SpecialResult(3, 0));
  // A text result over a STRING record and a CONTINUE record, another
  // record between the formula and its STRING.
  cells += Formula(4, 4, 0, SpecialResult(0, 0)) + Record(0x04BC, std::string(10, '\0'));
  std::string text;
  Put16(text, 5);
  text += '\x01';
  text += Utf16(u"长文");
  cells += Record(0x0207, text) + Record(0x003C, std::string("\x00", 1) + "abc");
  cells += Cell(0x0204, 5, 0, 0, String8(u"标签"));
  cells += Cell(0x00D6, 5, 1, 0, String8(u"富文本") + std::string("\x01\x00\x00\x00\x00\x00", 6));
  // An embedded chart's substream: its records are not the sheet's.
  cells += Bof(0x0600, 0x0020) + Number(9, 9, 0, 7) + Eof();
  cells += Number(5, 2, 1, 0);  // a date format on day 0: the time
  return cells;
}

const std::vector<std::vector<std::string>> kHandMadeTexts = {
    {"ab中文cd", "next", "尾", "😀x"},
    {"1.5", "42", "1.5", "0.5", "-7"},
    {"1", "2024/5/1", "5", "", ""},
    {"-1", "0", "#DIV/0!", "", "", "", ""},
    {"2024/5/1 12:00:00", "-1", "#N/A", "", "长文abc"},
    {"标签", "富文本", "0:00:00"},
};

std::vector<std::vector<std::string>> Texts(const sheet::WorkbookGrid& grid) {
  std::vector<std::vector<std::string>> out(grid.rows);
  for (std::uint32_t row = 0; row < grid.rows; ++row) {
    for (std::uint32_t column = 0; column < grid.columns; ++column) out[row].emplace_back(*grid.Cell(row, column));
    while (!out[row].empty() && out[row].back().empty()) out[row].pop_back();
  }
  return out;
}

std::vector<std::vector<std::string>> Trimmed(std::vector<std::vector<std::string>> rows) {
  for (auto& row : rows) {
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  return rows;
}

TEST(BiffRecords, EveryCellRecordAndEverySplitOfASharedString) {
  const std::string stream = Biff8Stream(HandMadeGlobals(false), {{u"Sheet1", HandMadeCells()}});
  const sheet::WorkbookGrid grid = sheet::ReadBiffWorkbook(stream);
  ASSERT_EQ(grid.failure, XlsFailure::kNone);
  EXPECT_EQ(grid.rows, 6u);
  EXPECT_EQ(grid.columns, 7u);  // the MULBLANK reaches column 6; the chart's cell is not the sheet's
  EXPECT_EQ(Texts(grid), Trimmed(kHandMadeTexts));
  // The same stream inside a compound file, as a file.
  testing_support::WorkFolder folder;
  const sheet::WorkbookGrid fromFile =
      sheet::ReadXlsWorkbook(sheettest::WriteSheet(folder, "hand.xls", biff::CompoundFile(stream)));
  ASSERT_EQ(fromFile.failure, XlsFailure::kNone);
  EXPECT_EQ(Texts(fromFile), Trimmed(kHandMadeTexts));
}

TEST(BiffRecords, The1904DateSystemCountsFrom1904) {
  const sheet::WorkbookGrid grid = sheet::ReadBiffWorkbook(Biff8Stream(HandMadeGlobals(true), {{u"Sheet1", HandMadeCells()}}));
  ASSERT_EQ(grid.failure, XlsFailure::kNone);
  EXPECT_EQ(*grid.Cell(2, 1), "2028/5/2");            // 45413 days after 1904-01-01
  EXPECT_EQ(*grid.Cell(4, 0), "2028/5/2 12:00:00");
  EXPECT_EQ(*grid.Cell(5, 2), "0:00:00");
}

TEST(BiffRecords, Sheet1IsFoundWhateverItsCaseAndTheExactNameFirst) {
  const std::string cells = LabelSst(0, 0, 0);
  const std::string other = Number(0, 0, 0, 2);
  std::string sst;
  Put32(sst, 1);
  Put32(sst, 1);
  const std::string strings = Record(0x00FC, sst + String8(u"x"));
  auto firstCell = [&](const std::vector<std::pair<std::u16string, std::string>>& sheets) {
    const sheet::WorkbookGrid grid = sheet::ReadBiffWorkbook(Biff8Stream(Xf(0) + strings, sheets));
    return grid.failure == XlsFailure::kNone ? std::string(*grid.Cell(0, 0)) : sheet::XlsFailureName(grid.failure);
  };
  EXPECT_EQ(firstCell({{u"订单", other}, {u"sheet1", cells}}), "x");
  EXPECT_EQ(firstCell({{u"SHEET1", cells}}), "x");
  EXPECT_EQ(firstCell({{u"SHEET1", other}, {u"Sheet1", cells}}), "x");
  EXPECT_EQ(firstCell({{u"Sheet2", cells}, {u"Sheet 1", cells}, {u"Ｓheet1", cells}}),
            sheet::XlsFailureName(XlsFailure::kNoOrderSheet));
}

// BIFF5 (Excel 95): the stream "Book", 8-bit texts in the workbook's code
// page, inline labels, a formula's text in its STRING record.
TEST(BiffRecords, Biff5TextsComeFromTheCodePage) {
  std::string codePage;
  Put16(codePage, 936);
  const std::string gbk = "\xD5\xC5\xC8\xFD";  // 张三
  auto label = [&](int row, int column, const std::string& bytes) {
    std::string payload;
    Put16(payload, static_cast<std::uint32_t>(bytes.size()));
    return Cell(0x0204, row, column, 0, payload + bytes);
  };
  std::string format;
  Put16(format, 164);
  format += static_cast<char>(10);
  format += "yyyy-mm-dd";
  std::string cells = label(0, 0, gbk) + label(0, 1, "plain") + Number(0, 2, 1, 45413);
  cells += Formula(0, 3, 0, SpecialResult(0, 0));
  std::string result;
  Put16(result, 4);
  cells += Record(0x0207, result + "\xC0\xEE\xCB\xC4");  // 李四
  // BIFF5 sheet names: a byte count and the code page's bytes.
  const std::string name = "sheet1";
  std::string head = Bof(0x0500, 0x0005) + Record(0x0042, codePage) + Record(0x041E, format) + Xf(0) + Xf(164);
  std::string bound;
  Put32(bound, 0);
  bound += '\0';
  bound += '\0';
  bound += static_cast<char>(name.size());
  bound += name;
  const std::uint32_t sheetAt = static_cast<std::uint32_t>(head.size() + 4 + bound.size() + 4);
  bound.replace(0, 4, std::string{static_cast<char>(sheetAt & 0xFF), static_cast<char>(sheetAt >> 8), '\0', '\0'});
  const std::string stream = head + Record(0x0085, bound) + Eof() + Bof(0x0500, 0x0010) + cells + Eof();
  testing_support::WorkFolder folder;
  const sheet::WorkbookGrid grid =
      sheet::ReadXlsWorkbook(sheettest::WriteSheet(folder, "95.xls", biff::CompoundFile({{u"Book", stream}})));
  ASSERT_EQ(grid.failure, XlsFailure::kNone) << sheet::XlsFailureName(grid.failure);
  EXPECT_EQ(Texts(grid), (std::vector<std::vector<std::string>>{{"张三", "plain", "2024/5/1", "李四"}}));
}

// A formula's text result over CONTINUE records as Excel and LibreOffice
// write it (an option byte where the characters go on) and as Gnumeric does
// (none), compressed and UTF-16, in whole records and in small pieces: read
// whole either way. "一" (U+4E00) starts each of its UTF-16 units with the
// byte 0x00, as a compressed option byte would.
TEST(BiffRecords, AFormulasLongTextResultIsReadWhole) {
  using Continued = biff::Workbook::Continued;
  std::string ascii, cjk, yi;
  for (int i = 0; i < 9000; ++i) ascii += static_cast<char>('a' + i % 26);
  for (int i = 0; i < 20000; ++i) cjk += "中";
  for (int i = 0; i < 5000; ++i) yi += "一";
  for (const Continued style : {Continued::kWithOptionByte, Continued::kWithoutOptionByte}) {
    for (const std::string* text : {&ascii, &cjk, &yi}) {
      for (const size_t piece : {size_t{8224}, size_t{101}}) {
        biff::Workbook book;
        book.Sheet("Sheet1").Text(0, 0, "before").FormulaText(1, 0, *text, style, piece).Text(2, 0, "after");
        const sheet::WorkbookGrid grid = sheet::ReadXlsWorkbookBytes(book.Bytes());
        const std::string what = std::to_string(static_cast<int>(style)) + " " + text->substr(0, 3) + " " +
                                 std::to_string(piece);
        ASSERT_EQ(grid.failure, XlsFailure::kNone) << what << ": " << grid.damage;
        EXPECT_EQ(*grid.Cell(1, 0), *text) << what;
        EXPECT_EQ(*grid.Cell(2, 0), "after") << what;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Why a workbook gives no sheet.

// A workbook whose records contradict themselves is refused and says how,
// never read as cells with their texts missing (python3-xlrd refuses these
// as well).
TEST(XlsFailures, DamagedWorkbooksAreRefused) {
  auto strings = [](std::uint32_t unique, const std::string& entries) {
    std::string sst;
    Put32(sst, unique);
    Put32(sst, unique);
    return Record(0x00FC, sst + entries);
  };
  const std::string twoStrings = String8(u"运单号") + String8(u"张三");
  std::string lengthFFFF = String8(u"运单号");
  Put16(lengthFFFF, 0xFFFF);
  lengthFFFF += '\x01';
  lengthFFFF += Utf16(u"张三");
  const std::string good = LabelSst(0, 0, 0) + LabelSst(1, 0, 1);
  std::string longLabel;
  Put16(longLabel, 50);
  longLabel += '\x00';
  longLabel += "abc";
  std::string shortResult;
  Put16(shortResult, 100);
  shortResult += '\x00';
  shortResult += std::string(50, 'r');
  std::string pastTheStream;
  Put16(pastTheStream, 0x0203);
  Put16(pastTheStream, 100);
  pastTheStream += std::string(10, '\0');
  const struct {
    const char* what;
    std::string globals;
    std::string cells;
    const char* damage;
  } cases[] = {
      {"a shared string of 65,535 characters", Xf(0) + strings(2, lengthFFFF), good,
       "the shared-string table ends after 1 of its 2 strings"},
      {"a table shorter than its count", Xf(0) + strings(11, twoStrings), good,
       "the shared-string table ends after 2 of its 11 strings"},
      {"a cell naming a string past the table", Xf(0) + strings(2, twoStrings), good + LabelSst(2, 0, 2),
       "a cell names shared string 2 of a table of 2"},
      {"a record running past the stream", Xf(0) + strings(2, twoStrings), good + pastTheStream,
       "a record of the sheet runs past the end of the stream"},
      {"a label whose text runs past its record", Xf(0) + strings(2, twoStrings),
       good + Cell(0x0204, 2, 0, 0, longLabel), "a label's text runs past its record"},
      {"a formula's text result without its STRING record", Xf(0) + strings(2, twoStrings),
       Formula(2, 0, 0, SpecialResult(0, 0)) + good, "a formula's text result has no STRING record"},
      {"a formula's text result shorter than its count", Xf(0) + strings(2, twoStrings),
       good + Formula(2, 0, 0, SpecialResult(0, 0)) + Record(0x0207, shortResult),
       "a formula's text result cannot be read"},
      {"a formula result of an unknown type", Xf(0) + strings(2, twoStrings), good + Formula(2, 0, 0, SpecialResult(7, 0)),
       "a formula result of unknown type 7"},
      {"a number cell cut short", Xf(0) + strings(2, twoStrings), good + Record(0x0203, std::string(8, '\0')),
       "a cell record (0x0203) shorter than its cell"},
  };
  for (const auto& c : cases) {
    const sheet::WorkbookGrid grid = sheet::ReadBiffWorkbook(Biff8Stream(c.globals, {{u"Sheet1", c.cells}}));
    EXPECT_EQ(grid.failure, XlsFailure::kDamaged) << c.what;
    EXPECT_EQ(grid.status, sheet::WorkbookGrid::kNotAWorkbook) << c.what;
    EXPECT_EQ(grid.damage, c.damage) << c.what;
  }
  // The sheet and the globals each end with their EOF record.
  std::string stream = Biff8Stream(Xf(0) + strings(2, twoStrings), {{u"Sheet1", good}});
  EXPECT_EQ(sheet::ReadBiffWorkbook(stream.substr(0, stream.size() - 4)).damage, "no EOF record ends the sheet");
  const std::string globalsOnly = Bof(0x0600, 0x0005) + Xf(0);
  EXPECT_EQ(sheet::ReadBiffWorkbook(globalsOnly).damage, "no EOF record ends the workbook globals");
  EXPECT_EQ(sheet::ReadBiffWorkbook(stream).failure, XlsFailure::kNone);
}

std::string SmallWorkbook() { return sheettest::XlsWithTexts({{3, {"a"}}, {5, {"1"}}}).Bytes(); }

TEST(XlsFailures, EachReasonIsTold) {
  std::string filePass;
  Put16(filePass, 1);
  filePass.append(52, '\0');
  std::string manyCells;
  for (int row = 0; row < 5000; ++row) manyCells += Number(row, 0, 0, row);
  const std::string manyStream = Biff8Stream(Xf(0), {{u"Sheet1", manyCells}});
  const struct {
    const char* name;
    std::string bytes;
    XlsFailure failure;
    sheet::StopCheck stop = {};
  } cases[] = {
      {"a text file", "运单号,收件人\n", XlsFailure::kNotAWorkbook},
      {"an empty file", "", XlsFailure::kNotAWorkbook},
      {"a zip package (.xlsx)", std::string("PK\x03\x04", 4) + std::string(200, '\0'), XlsFailure::kXlsx},
      {"a password (FILEPASS)",
       biff::CompoundFile(Biff8Stream(Record(0x002F, filePass), {{u"Sheet1", Number(0, 0, 0, 1)}})),
       XlsFailure::kEncrypted},
      {"an encrypted package",
       biff::CompoundFile({{u"EncryptionInfo", std::string(300, 'i')}, {u"EncryptedPackage", std::string(5000, 'p')}}),
       XlsFailure::kEncrypted},
      {"a compound file without a workbook (a document)", biff::CompoundFile({{u"WordDocument", std::string(5000, 'w')}}),
       XlsFailure::kNotAWorkbook},
      {"a workbook of BIFF2", biff::CompoundFile(Record(0x0009, std::string(4, '\0')) + Eof()),
       XlsFailure::kNotAWorkbook},
      {"no Sheet1", sheettest::XlsWithTexts({{0, {"a"}}}, "订单").Bytes(), XlsFailure::kNoOrderSheet},
      {"65,536 rows of 256 columns",
       biff::CompoundFile(Biff8Stream(Xf(0), {{u"Sheet1", Number(0, 0, 0, 1) + Number(65535, 255, 0, 2)}})),
       XlsFailure::kTooLarge},
      {"stopped by its check", biff::CompoundFile(manyStream), XlsFailure::kStopped, [] { return true; }},
      {"the same, its check letting it go on", biff::CompoundFile(manyStream), XlsFailure::kNone,
       [] { return false; }},
      {"a small workbook", SmallWorkbook(), XlsFailure::kNone},
  };
  testing_support::WorkFolder folder;
  for (const auto& c : cases) {
    const sheet::WorkbookGrid grid = sheet::ReadXlsWorkbook(sheettest::WriteSheet(folder, "x.xls", c.bytes), c.stop);
    EXPECT_EQ(grid.failure, c.failure) << c.name << ": " << sheet::XlsFailureName(grid.failure);
    EXPECT_EQ(grid.status, c.failure == XlsFailure::kNone           ? sheet::WorkbookGrid::kSheetRead
                           : c.failure == XlsFailure::kNoOrderSheet ? sheet::WorkbookGrid::kNoOrderSheet
                                                                    : sheet::WorkbookGrid::kNotAWorkbook)
        << c.name;
  }
}

TEST(XlsFailures, FilesThatCannotBeReadAreRefusedAtOnce) {
  testing_support::WorkFolder folder;
  const std::string fifo = (folder.path() / "pipe.xls").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (folder.path() / "link.xls").string();
  ASSERT_EQ(::symlink(sheettest::WriteSheet(folder, "real.xls", SmallWorkbook()).c_str(), link.c_str()), 0);
  // A file beyond the bound (sparse: nothing is written or read).
  const std::string huge = (folder.path() / "huge.xls").string();
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(sheet::kMaxWorkbookBytes) + 1), 0);
    ::close(fd);
  }
  EXPECT_EQ(sheet::ReadXlsWorkbook((folder.path() / "missing.xls").string()).failure, XlsFailure::kCannotOpen);
  EXPECT_EQ(sheet::ReadXlsWorkbook(folder.path().string()).failure, XlsFailure::kCannotOpen);
  EXPECT_EQ(sheet::ReadXlsWorkbook(fifo).failure, XlsFailure::kCannotOpen);  // no writer: it would block
  EXPECT_EQ(sheet::ReadXlsWorkbook(link).failure, XlsFailure::kNone);  // a link is followed to its file
  EXPECT_EQ(sheet::ReadXlsWorkbook(huge).failure, XlsFailure::kTooLarge);
  // The same through an open descriptor.
  const int fd = ::open((folder.path() / "real.xls").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sheet::ReadXlsWorkbookFd(fd).failure, XlsFailure::kNone);
  ::close(fd);
}

// ---------------------------------------------------------------------------
// Hostile compound files: each refused, reading nothing outside the file.

void Patch32(std::string& bytes, size_t at, std::uint32_t value) {
  std::string field;
  Put32(field, value);
  bytes.replace(at, 4, field);
}

TEST(HostileCompoundFiles, AreRefusedWithinBounds) {
  const std::string good = SmallWorkbook();
  // The writer's layout: header, one FAT sector (sector 0), the workbook
  // stream from sector 1, the directory in the last sector.
  const size_t fat = 512, directory = good.size() - 512, workbookEntry = directory + 128;
  const std::uint32_t directorySector = static_cast<std::uint32_t>(directory / 512 - 1);
  ASSERT_EQ(sheet::ReadXlsWorkbookBytes(good).failure, XlsFailure::kNone);

  std::vector<std::pair<std::string, std::string>> cases;
  for (size_t cut : {size_t{8}, size_t{511}, size_t{512}, size_t{1000}, good.size() / 2, directory + 100,
                     good.size() - 1}) {
    cases.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
  }
  auto patched = [&](const char* name, size_t at, std::uint32_t value) {
    std::string bytes = good;
    Patch32(bytes, at, value);
    cases.emplace_back(name, bytes);
  };
  patched("the stream's chain loops back to its start", fat + 4 * 2, 1);
  patched("the stream's chain points at itself", fat + 4 * 1, 1);
  patched("the directory's chain points at itself", fat + 4 * directorySector, directorySector);
  patched("the stream's chain leaves the table", fat + 4 * 1, 0x00FFFFFF);
  patched("the stream's chain ends early", fat + 4 * 1, 0xFFFFFFFE);
  patched("a stream larger than the file", workbookEntry + 120, 0xFFFFFFF0);
  patched("four billion FAT sectors", 0x2C, 0xFFFFFFFF);
  patched("four billion mini FAT sectors", 0x40, 0xFFFFFFFF);
  patched("the directory outside the file", 0x30, 0x7FFFFFFF);
  patched("a FAT sector outside the file", 0x4C, 0x00FFFFFF);
  patched("a sector size of 2^20", 0x1C, 0x0014FFFE);
  {  // A small stream: read from a mini stream that claims more than the file.
    std::string bytes = good;
    Patch32(bytes, workbookEntry + 120, 100);
    Patch32(bytes, directory + 120, 0x7FFFFFFF);
    cases.emplace_back("a mini stream larger than the file", bytes);
  }
  {  // The FAT list goes on in a chain of its own that loops.
    std::string bytes = good + std::string(400 * 512, '\0');
    const std::uint32_t difat = static_cast<std::uint32_t>(good.size() / 512 - 1);
    Patch32(bytes, 0x2C, 109 + 127 * 2);  // fewer than the file's sectors
    Patch32(bytes, 0x44, difat);
    Patch32(bytes, 0x48, 2);
    for (size_t i = 0; i < 127; ++i) Patch32(bytes, good.size() + 4 * i, 0);
    Patch32(bytes, good.size() + 4 * 127, difat);
    cases.emplace_back("the FAT list's chain loops", bytes);
  }
  {  // The root's children point back at each other.
    std::string bytes = good;
    Patch32(bytes, workbookEntry + 68, 1);
    Patch32(bytes, workbookEntry + 72, 1);
    Patch32(bytes, directory + 76, 1);
    cases.emplace_back("siblings that loop (the stream still reads)", bytes);
  }
  for (const auto& [name, bytes] : cases) {
    const sheet::WorkbookGrid grid = sheet::ReadXlsWorkbookBytes(bytes);
    if (name.find("still reads") != std::string::npos) {
      EXPECT_EQ(grid.failure, XlsFailure::kNone) << name;
    } else {
      EXPECT_EQ(grid.failure, XlsFailure::kNotAWorkbook) << name;
    }
  }
}

// Past 109 FAT sectors (a file over 7 MiB) the FAT is listed in a chain of
// its own.
TEST(CompoundFiles, ALargeWorkbookListsItsFatInTheDifatChain) {
  biff::Workbook book;
  book.Sheet("Sheet1");
  for (int row = 0; row < 65000; ++row) {
    for (int column = 0; column < 8; ++column) book.Number(row, column, row + column / 10.0);
  }
  const std::string bytes = book.Bytes();
  ASSERT_GT(bytes.size(), 109u * 128 * 512);
  const sheet::WorkbookGrid grid = sheet::ReadXlsWorkbookBytes(bytes);
  ASSERT_EQ(grid.failure, XlsFailure::kNone);
  EXPECT_EQ(grid.rows, 65000u);
  EXPECT_EQ(*grid.Cell(64999, 7), "64999.7");
}

// A workbook declaring a grid beyond the bound is refused before its grid
// is made; other sheets, however large, cost nothing. Measured in a child
// process of its own: its peak over what it started with.
TEST(HostileCompoundFiles, LargeDeclarationsTakeNoMemory) {
  const biff::Workbook huge = sheettest::HugeDeclaredWorkbook();
  const biff::Workbook many = sheettest::ManyLargeSheetsWorkbook();
  testing_support::WorkFolder folder;
  const struct {
    const biff::Workbook* book;
    XlsFailure failure;
  } cases[] = {{&huge, XlsFailure::kTooLarge}, {&many, XlsFailure::kNone}};
  for (const auto& c : cases) {
    const std::string xls = sheettest::WriteSheet(folder, "big.xls", c.book->Bytes());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rusage before{};
      ::getrusage(RUSAGE_SELF, &before);
      const sheet::WorkbookGrid grid = sheet::ReadXlsWorkbook(xls);
      rusage after{};
      ::getrusage(RUSAGE_SELF, &after);
      const bool small = after.ru_maxrss - before.ru_maxrss < 32 * 1024;  // KiB
      ::_exit(grid.failure == c.failure && small ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sheet::XlsFailureName(c.failure);
  }
}

// ---------------------------------------------------------------------------
// Dates and number formats.

TEST(SerialDateText, BothDateSystemsToTheYear9999) {
  const struct {
    double serial;
    bool date1904;
    const char* text;
  } cases[] = {
      {0, false, "0:00:00"},
      {0.25, false, "6:00:00"},
      {0.999999, false, "1900/1/1"},  // rounds to the next midnight
      {1, false, "1900/1/1"},
      {59, false, "1900/2/28"},
      {60, false, "1900/2/29"},  // the 1900 system's own leap day
      {61, false, "1900/3/1"},
      {45413, false, "2024/5/1"},
      {45413.5 + 5.0 / 86400, false, "2024/5/1 12:00:05"},
      {45413 + 0.4 / 86400, false, "2024/5/1"},  // to the nearest second
      {45413 + 1.6 / 86400, false, "2024/5/1 0:00:02"},
      {73109, false, "2100/2/28"},
      {73110, false, "2100/3/1"},
      {109575, false, "2200/1/1"},
      {2958465, false, "9999/12/31"},
      {2958465.99998843, false, "9999/12/31 23:59:59"},
      {2958465.999999, false, "2958465.999999"},  // rounds past 9999: the number
      {2958466, false, "2958466"},
      {-1, false, "-1"},
      {0, true, "0:00:00"},
      {1, true, "1904/1/2"},
      {43951, true, "2024/5/1"},
      {2957003, true, "9999/12/31"},
      {2957004, true, "2957004"},
      {std::numeric_limits<double>::quiet_NaN(), false, "NAN"},
      {std::numeric_limits<double>::infinity(), true, "INF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheet::SerialDateText(c.serial, c.date1904), c.text) << c.serial << (c.date1904 ? " (1904)" : "");
  }
}

TEST(NumberFormats, DateLettersCountOutsideQuotesAndBrackets) {
  const struct {
    const char* code;
    bool date;
  } cases[] = {
      {"yyyy-mm-dd", true},          {"m/d/yy h:mm", true},         {"h:mm:ss", true},
      {"[h]:mm:ss", true},           {"mm:ss.0", true},             {"yyyy\"年\"m\"月\"d\"日\"", true},
      {"[$-804]yyyy-mm-dd", true},   {"[DBNum1]yyyy\"年\"m\"月\"", true}, {"YYYY/MM/DD", true},
      {"General", false},            {"0.00", false},               {"#,##0.00;[Red]-#,##0.00", false},
      {"\"day\" 0", false},          {"0\\h", false},               {"[Red]0.0", false},
      {"@", false},                  {"0.00E+00", false},           {"[$¥-804]#,##0.00", false},
      {"_(* #,##0_)", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::IsDateFormat(c.code), c.date) << c.code;
  for (std::uint16_t index : {14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 36, 45, 46, 47, 50, 58}) {
    EXPECT_TRUE(sheet::IsBuiltInDateFormat(index)) << index;
  }
  for (std::uint16_t index : {0, 1, 2, 9, 13, 23, 37, 44, 48, 49, 59, 164}) {
    EXPECT_FALSE(sheet::IsBuiltInDateFormat(index)) << index;
  }
}

TEST(CellTexts, BooleansAndErrorsAsTheProviderWritesThem) {
  EXPECT_EQ(sheet::BooleanText(true), "-1");
  EXPECT_EQ(sheet::BooleanText(false), "0");
  const std::pair<std::uint8_t, const char*> errors[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"},
                                                         {0x17, "#REF!"},  {0x1D, "#NAME?"},  {0x24, "#NUM!"},
                                                         {0x2A, "#N/A"},   {0x2B, ""}};
  for (const auto& [code, text] : errors) EXPECT_EQ(sheet::ErrorText(code), text) << int(code);
}

}  // namespace
