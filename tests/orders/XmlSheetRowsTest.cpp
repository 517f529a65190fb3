// Reading XML sheets row by row agrees with parsing the whole document, on
// documents made to trip a walk that is not TinyXML itself: markup that
// hides "<Row>", rows where the reader must not look, broken documents.
#include <gtest/gtest.h>

#include <string>

#include "ExcelReader.h"
#include "SheetFixtures.h"
#include "XmlSheetReference.h"
#include "platform/XmlGuard.h"

namespace {

std::string Row(const std::string& cells) { return "<Row>" + cells + "</Row>\n"; }
std::string Cell(const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; }

// A workbook whose first worksheet's table holds `content`.
std::string Book(const std::string& content, const std::string& before = "", const std::string& after = "") {
  return "<?xml version=\"1.0\"?>\n" + before +
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "<Worksheet ss:Name=\"Sheet1\"><Table ss:ExpandedColumnCount=\"3\">\n" +
         content + "</Table></Worksheet></Workbook>\n" + after;
}

const std::string kThreeRows = Row(Cell("a") + Cell("b")) + Row(Cell("caption")) + Row(Cell("1") + Cell("2"));

struct Case {
  const char* what;
  std::string text;
  bool alone;  // the rows are parsed one by one (else the whole document is)
};

const Case kCases[] = {
    {"plain rows", Book(kThreeRows), true},
    {"a comment and CDATA holding rows between rows",
     Book(Row(Cell("a")) + "<!-- <Row>" + Cell("no") + "</Row> -->" + Row(Cell("c")) + "<![CDATA[<Row>" + Cell("no") +
          "</Row>]]>" + Row(Cell("1"))),
     true},
    {"CDATA holding a row inside a cell", Book(Row(Cell("<![CDATA[<Row>x</Row>]]>") + Cell("b")) + kThreeRows), true},
    {"rows nested in another element of the table are no rows",
     Book(Row(Cell("a")) + "<Group>" + Row(Cell("nested")) + "</Group>" + Row(Cell("c")) + Row(Cell("1"))), true},
    {"siblings of other names are skipped",
     Book("<Column ss:Width=\"80\"/>" + Row(Cell("a")) + "<ss:Row>" + Cell("ns") + "</ss:Row><row>" + Cell("lower") +
          "</row><Rows/>" + Row(Cell("c")) + "<Row2>" + Cell("x") + "</Row2>" + Row(Cell("1"))),
     true},
    {"'>' and '/>' inside quoted attributes",
     Book("<Row ss:Note=\"a>b\" x='/>'>" + Cell("a") + "<Cell ss:Formula=\"=IF(A1>2,1,0)\"><Data>2</Data></Cell></Row>" +
          Row(Cell("c")) + Row(Cell("1"))),
     true},
    {"quoted '>' in the worksheet's and table's own tags",
     "<Workbook><Worksheet ss:Name=\"a>b\"><Table t='<Row>'>" + kThreeRows + "</Table></Worksheet></Workbook>", true},
    {"entity and character references", Book(Row(Cell("&#x4E2D;&#22269;") + Cell("&amp;&lt;&gt;&quot;&apos;")) +
                                             Row(Cell("&unknown;")) + Row(Cell("a &#65; b"))),
     true},
    {"an attribute on every row, and ss:Index gaps",
     Book("<Row ss:AutoFitHeight=\"0\">" + Cell("a") + Cell("b") + Cell("c") + "</Row>" +
          "<Row ss:AutoFitHeight=\"0\"/>" +
          "<Row ss:AutoFitHeight=\"0\"><Cell ss:Index=\"3\"><Data>3</Data></Cell></Row>"),
     true},
    {"rows carrying the placeholders' own attribute name",
     Book("<Row shipdeskRows=\"0-0\">" + Cell("a") + "</Row><Row shipdeskRowsx=\"0-0\"/>" + Row(Cell("1"))), true},
    {"a text holding the placeholders' names with many x's is read whole",
     Book(kThreeRows, "<!-- shipdeskRows" + std::string(40, 'x') + " -->"), false},
    {"empty rows, self-closing rows, cells and data",
     Book("<Row></Row><Row/>" + Row("<Cell/><Cell><Data/></Cell>" + Cell("x") + "<Cell ss:Index=\"5\"/>") +
          "<Row>  </Row>"),
     true},
    {"text between the rows", Book("text " + Row(Cell("a")) + "more &amp; text" + Row(Cell("b")) + "tail"), true},
    {"a byte order mark and CR LF line ends",
     "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Workbook>\r\n<Worksheet>\r\n<Table>\r\n<Row>\r\n" + Cell("a\r\nb") +
         "\r\n</Row>\r\n<Row/>\r\n<Row>" + Cell("1") + "</Row>\r\n</Table>\r\n</Worksheet>\r\n</Workbook>\r\n",
     true},
    {"several worksheets and tables: the first table of the first worksheet",
     "<Workbook><Worksheet><Table>" + kThreeRows + "</Table><Table>" + Row(Cell("second table")) +
         "</Table></Worksheet><Worksheet><Table>" + Row(Cell("second sheet")) + "</Table></Worksheet></Workbook>",
     true},
    {"a first worksheet without a table has no rows",
     "<Workbook><Worksheet/><Worksheet><Table>" + kThreeRows + "</Table></Worksheet></Workbook>", false},
    {"a self-closing first table has no rows",
     "<Workbook><Worksheet><Table/><Table>" + kThreeRows + "</Table></Worksheet></Workbook>", false},
    {"the path by TinyXML's names: ss:Table is no Table",
     "<Workbook><Worksheet><ss:Table>" + kThreeRows + "</ss:Table><Table>" + Row(Cell("t")) +
         "</Table></Worksheet></Workbook>",
     true},
    {"comments and a declaration before the root hide another path",
     Book(kThreeRows, "<!-- <Workbook><Worksheet><Table><Row><Cell><Data>x</Data></Cell></Row> -->\n<Other/>\n"), true},
    {"text after the root: TinyXML reads no further",
     Book(kThreeRows, "", "trailing text <Workbook><Worksheet><Table>" + Row(Cell("after")) + "</Table>"), true},
    {"a second root element after the first", Book(kThreeRows, "", "<Workbook/>"), true},
    {"a row TinyXML reads inside a declaration the tokenizer skips",
     Book(Row(Cell("a")) + "<?xml version=\"1\">" + Row(Cell("seen")) + "?>" + Row(Cell("1"))), true},
    {"a declaration whose quotes hide '?>' from TinyXML but not from the tokenizer",
     Book(Row(Cell("a")) + "<?xml version=\"?>\" <Row/> ?>" + Row(Cell("1"))), false},
    {"a missing row end tag", Book(Row(Cell("a")) + "<Row>" + Cell("b") + Row(Cell("1"))), false},
    {"a missing table end tag", "<Workbook><Worksheet><Table>" + kThreeRows + "</Worksheet></Workbook>", false},
    {"a missing root end tag", "<Workbook><Worksheet><Table>" + kThreeRows + "</Table></Worksheet>", false},
    {"a mismatched end tag in a cell", Book(Row("<Cell><Data>a</Datum></Cell>") + kThreeRows), false},
    {"a row with a duplicated attribute", Book("<Row a=\"1\" a=\"2\">" + Cell("a") + "</Row>" + kThreeRows), false},
    {"an unterminated comment in the table", Book(kThreeRows + "<!-- no end"), false},
    {"text ends inside a row", Book(kThreeRows).substr(0, Book(kThreeRows).find("caption")), false},
    {"a NUL ends the text as TinyXML reads it",
     Book(kThreeRows) + std::string(1, '\0') + "<Row>" + Cell("after the NUL") + "</Row>", true},
    {"a NUL inside a row", Book(kThreeRows + "<Row>" + std::string(1, '\0') + "</Row>"), false},
    {"a NUL inside a UTF-8 sequence, which TinyXML steps over",
     Book(Row(Cell(std::string("\xE3\x8D\0\x8D", 4) + "x")) + kThreeRows), true},
    {"a UTF-8 lead byte in text just before a row hides its '<' from TinyXML",
     Book(Row(Cell("a")) + "t\xE3" + Row(Cell("b")) + kThreeRows), false},
    {"the text ends in the lead byte of a UTF-8 sequence",
     Book(kThreeRows).substr(0, Book(kThreeRows).find("caption")) + "\xE3", false},
    {"an entity declaration TinyXML does not expand",
     "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY a \"aaaa\">]>" + Book(Row(Cell("&a;")) + kThreeRows),
     false},
    {"no workbook at all", "<Other><Row/></Other>", false},
};

TEST(XmlSheetRows, RowByRowAgreesWithTheWholeDocument) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const sheettest::XmlSheetRead whole = sheettest::ReadWholeDocument(c.text);
    bool alone = false;
    const sheettest::XmlSheetRead byRow = sheettest::ReadRowByRow(c.text, alone);
    EXPECT_EQ(byRow.parsed, whole.parsed);
    EXPECT_EQ(byRow.rows, whole.rows);
    EXPECT_EQ(alone, c.alone);
  }
}

// The same documents through the reader as the import uses it: the mode
// each opens in, the names and the orders.
TEST(XmlSheetRows, TheReaderAgreesWithTheWholeDocument) {
  testing_support::WorkFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const sheettest::XmlSheetRead whole = sheettest::ReadWholeDocument(c.text);
    CExcelReader reader;
    const int opened = reader.OpenExcel(sheettest::WriteSheet(folder, "orders.xls", c.text));
    if (!whole.parsed) {  // to the .xls provider, which takes no text
      EXPECT_EQ(opened, 0);
      continue;
    }
    ASSERT_EQ(reader.GetMode(), 1);
    CStringArray names;
    reader.GetFieldName(names);
    EXPECT_EQ(names, whole.rows.empty() ? CStringArray() : whole.rows[0]);
    std::vector<CStringArray> orders;
    while (reader.NextRow()) {
      orders.emplace_back();
      reader.GetCurRowValue(orders.back());
    }
    const std::vector<CStringArray> expected(whole.rows.begin() + std::min<size_t>(whole.rows.size(), 2),
                                             whole.rows.end());
    EXPECT_EQ(orders, expected);
  }
}

// A large sheet goes row by row and reads back whole, with values long
// enough to live outside the strings themselves.
TEST(XmlSheetRows, ManyRowsReadBack) {
  std::string content;
  for (int r = 0; r < 3000; ++r) {
    content += "<Row ss:Height=\"14\">";
    for (int c = 0; c < 5; ++c) content += Cell("值" + std::to_string(r) + std::string(c * 7, 'x'));
    content += "</Row>\n";
  }
  const std::string text = Book(content);
  bool alone = false;
  const sheettest::XmlSheetRead byRow = sheettest::ReadRowByRow(text, alone);
  EXPECT_TRUE(alone);
  ASSERT_EQ(byRow.rows.size(), 3000u);
  EXPECT_EQ(byRow, sheettest::ReadWholeDocument(text));
}

// Far columns (ss:Index) in many rows: the gaps are filled only when a row
// is read, so what is kept stays the size of the document.
TEST(XmlSheetRows, FarColumnsAreFilledOnlyWhenARowIsRead) {
  std::string content = Row(Cell("a"));
  for (int r = 0; r < 20000; ++r) content += "<Row><Cell ss:Index=\"16384\"><Data>x</Data></Cell></Row>";
  const std::string text = Book(content);
  sheet::XmlSheetRows rows;
  TiXmlDocument document;
  const std::string padded = sheettest::Padded(text);
  ASSERT_TRUE(rows.Load(std::string_view(padded.data(), text.size()), document));
  sheet::XmlRowPosition row = rows.First(document);
  for (int r = 0; r < 20000; ++r) row = rows.Next(row);
  CStringArray last;
  rows.AppendValues(row, last);
  ASSERT_EQ(last.size(), 16384u);
  EXPECT_EQ(last.back(), "x");
  EXPECT_EQ(last.front(), "");
  EXPECT_EQ(rows.Next(row).element, nullptr);
}

// Texts made to make the row-by-row reading costly go the whole way, in time
// and memory linear in their size.
TEST(XmlSheetRows, TextsAgainstTheReadingAreReadWhole) {
  const std::string manyX = Book(kThreeRows, "<!-- shipdeskRows" + std::string(1 << 20, 'x') + " -->");
  std::string tinyRows;
  for (int r = 0; r < 100000; ++r) tinyRows += "<Row/>.";
  for (const std::string& text : {manyX, Book(tinyRows)}) {
    sheet::XmlSheetRows rows;
    TiXmlDocument document;
    const std::string padded = sheettest::Padded(text);
    EXPECT_FALSE(rows.Load(std::string_view(padded.data(), text.size()), document));
    EXPECT_TRUE(document.NoChildren());
  }
}

}  // namespace
