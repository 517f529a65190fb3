// Excel 2003 XML sheets read as a stream: the committed sheets (Excel's way,
// LibreOffice's, prefixed names, GB2312, UTF-16) as python3's ElementTree
// read them when they were made (xml_sheets/make_fixtures.py), whatever
// pieces the bytes arrive in; documents that are no well-formed XML refused
// as an XML parser refuses them; the bounds of a read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ExcelReader.h"
#include "SheetFixtures.h"
#include "XmlSheetRows.h"

namespace {

using sheet::ReadFailure;

// Values go into a text form where a tab parts two cells and a newline ends a row, so those
// characters inside a value are written as a backslash and a letter. A cell holding a, a tab and b
// comes out as a\tb in four characters. The backslash itself is doubled, which keeps a real tab
// apart from a backslash typed before a t.
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // Other bytes pass unchanged, so UTF-8 characters of several bytes come through whole.
      default: out += c;
    }
  }
  return out;
}

// The tab goes before each value but the first, so trailing empty cells still show: x and two
// empty values give x and two tabs. A row of no values and a row of one empty value both give a
// bare newline, so the comparison cannot tell these two apart.
std::string Line(const CStringArray& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? "\t" : "") + Escaped(values[i]);
  return line + "\n";
}

// What the import reads: the names, then every order row, in the form of
// the fixtures' .expected files.
struct Read {
  // Holds the int that OpenExcel returns or the bool of the stream reader's Open; the tests take 1
  // as opened.
  int opened = 0;
  ReadFailure failure = ReadFailure::kNone;
  // Stays empty when CExcelReader does not open the sheet. ReadStream fills in at least the names
  // line even then, so the two ways of reading differ here for a refused document.
  std::string rows;
};

// Goes through the public calls in the order an import needs: open, names, then a value fetch
// after each successful NextRow. Names and values are asked for only once the sheet has opened.
Read ReadWithTheReader(const std::string& path) {
  Read read;
  CExcelReader reader;
  read.opened = reader.OpenExcel(path);
  if (read.opened) {
    CStringArray names;
    reader.GetFieldName(names);
    read.rows = Line(names);
    while (reader.NextRow()) {
      CStringArray values;
      reader.GetCurRowValue(values);
      read.rows += Line(values);
    }
  }
  // Taken last, because a sheet can open and still be refused while its rows are read. Asked right
  // after OpenExcel, it would miss a fault found by a later NextRow.
  read.failure = reader.GetFailure();
  return read;
}

// Hands out its bytes `piece` at a time.
class PieceSource : public sheet::ByteSource {
 public:
  // A piece of 1 is the hardest split, since no two bytes arrive together. The piece must be above
  // zero, or Read would give 0 at once and the document would look empty.
  PieceSource(std::string bytes, std::size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
  long Read(char* to, std::size_t size) override {
    // The smallest of the room offered, the piece size and what is left. With 10 bytes, a piece of
    // 7 and ample room, the calls return 7, 3 and then 0, which marks the end.
    const std::size_t n = std::min({size, m_piece, m_bytes.size() - m_at});
    m_bytes.copy(to, n, m_at);
    m_at += n;
    return static_cast<long>(n);
  }

 private:
  std::string m_bytes;
  std::size_t m_piece;
  std::size_t m_at = 0;
};

// The same through the stream reader alone, from any source.
Read ReadStream(sheet::ByteSource& source) {
  // Rows are gathered in a map by their place in the sheet and written out afterwards, because the
  // stream reader gives only the rows that are in the document, while the expected text also has a
  // line for each row skipped by ss:Index or ss:Span.
  Read read;
  sheet::ReadBudget budget;
  sheet::XmlSheetReader reader(source, budget);
  // The loop below runs whatever this returns, so it relies on NextRow giving false after a
  // refused Open.
  read.opened = reader.Open();
  std::map<std::size_t, CStringArray> rows;
  sheet::XmlSheetRow row;
  while (reader.NextRow(row)) row.AppendValues(rows[row.sheetRow]);
  read.failure = reader.Failure();
  // A well-formed document without the table: the sheet reader's failure.
  if (read.opened && !reader.HasTable() && read.failure == ReadFailure::kNone) read.failure = ReadFailure::kNotASheet;
  // The first row holds the names. Indexing the map creates an empty entry when the sheet has no
  // such row, so a table without rows gives a single newline, as the cases expect.
  read.rows = Line(rows[1]);
  const std::size_t last = rows.empty() ? 0 : rows.rbegin()->first;
  // Row 2, the caption, is left out, so the orders start at 3. Indexing makes an empty row for
  // each gap: a sheet with rows 1, 4, 5 and 8 gives the names and then six lines, for rows 3 to 8,
  // with those for 3, 6 and 7 empty.
  for (std::size_t r = 3; r <= last; ++r) read.rows += Line(rows[r]);
  return read;
}

std::string FileBytes(const std::filesystem::path& path) { return testing_support::ReadFileBytes(path); }

// Each sheet is read from its file through CExcelReader and then from memory through the stream
// reader alone. Both must give the same text, so a difference points to the layer where it arises.
TEST(XmlSheetFixtures, ReadAsElementTreeReadsThem) {
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SHIPDESK_XML_SHEETS_DIR)) {
    if (entry.path().extension() != ".xml") continue;
    ++fixtures;
    SCOPED_TRACE(entry.path().filename().string());
    std::filesystem::path expectedPath = entry.path();
    // replace_extension changes the path in place, so it works on a copy; entry.path() is still
    // needed below with its .xml ending.
    const std::string expected = FileBytes(expectedPath.replace_extension(".expected"));
    const Read read = ReadWithTheReader(entry.path().string());
    EXPECT_EQ(read.opened, 1);
    EXPECT_EQ(read.failure, ReadFailure::kNone);
    EXPECT_EQ(read.rows, expected);
    // Bytes arriving one, seven or 4,093 at a time cut every piece of
    // markup, every reference and every character somewhere.
    for (std::size_t piece : {1u, 7u, 4093u}) {
      // A source is used up by one read, so each piece size gets a new one.
      PieceSource source(FileBytes(entry.path()), piece);
      const Read pieces = ReadStream(source);
      EXPECT_EQ(pieces.failure, ReadFailure::kNone) << piece;
      EXPECT_EQ(pieces.rows, expected) << piece;
    }
  }
  // With a wrong or empty folder the loop would check nothing and pass, so the number of sheets
  // found is checked as well.
  EXPECT_GE(fixtures, 6);
}

// The newline leaves white space between the rows of a table, which the reader has to pass over
// without taking it for a row or a cell.
std::string Row(const std::string& cells) { return "<Row>" + cells + "</Row>\n"; }
// The text goes in unescaped, so a case can put references, CDATA, elements or broken markup into
// a cell. The ss prefix means that the text around it must declare ss, or the document is refused
// for an unbound prefix.
std::string Cell(const std::string& text) { return "<Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>"; }

// A workbook whose first worksheet's table holds `content`.
std::string Book(const std::string& content, const std::string& before = "", const std::string& after = "") {
  // The declaration and its newline take 22 bytes, and the cases that bring their own declaration
  // cut them off with substr(22); a change to this line must change that number too. The default
  // namespace and ss are the same one, so Row and ss:Row name the same element.
  return "<?xml version=\"1.0\"?>\n" + before +
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "<Worksheet ss:Name=\"Sheet1\"><Table ss:ExpandedColumnCount=\"3\">\n" +
         content + "</Table></Worksheet></Workbook>\n" + after;
}

// Opens all elements before closing them, so the depth is reached at once: Nested(2) gives two
// start tags and then two end tags.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// A root that declares the "ss" prefix and no default namespace.
const std::string kBareRoot = "<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";

// The smallest sheet with an order: names a and b, a caption row that is left out of the result,
// and one order. It reads as a line for a and b and a line for 1 and 2.
const std::string kThreeRows = Row(Cell("a") + Cell("b")) + Row(Cell("caption")) + Row(Cell("1") + Cell("2"));

// The failure is the one left after the whole read. An empty rows text means that no rows are
// compared, while a single newline means that the sheet opens with no names and no orders, even
// where the failure is kNotASheet.
struct Case {
  const char* what;
  std::string text;
  ReadFailure failure;
  std::string rows;  // names, then the orders (when the document opens)
};

// The table must stay below kBareRoot and kThreeRows, since it copies them while globals are set
// up in the order they are defined. Cases at a limit come in pairs or sit one past it: column
// 16384 is read and 16385 refused, and row 1048577 is one too many. Six elements enclose a cell's
// text, so Nested(240) reaches a depth of 246 and passes, while Nested(300) reaches 306 and is
// refused.
const Case kCases[] = {
    {"plain rows", Book(kThreeRows), ReadFailure::kNone, "a\tb\n1\t2\n"},
    {"a comment and CDATA holding rows between rows",
     Book(Row(Cell("a")) + "<!-- <Row>" + Cell("no") + "</Row> -->" + Row(Cell("c")) + "<![CDATA[<Row>" + Cell("no") +
          "</Row>]]>" + Row(Cell("1"))),
     ReadFailure::kNone, "a\n1\n"},
    {"CDATA holding a row inside a cell", Book(Row(Cell("<![CDATA[<Row>x</Row>]]>") + Cell("b")) + kThreeRows),
     ReadFailure::kNone, "<Row>x</Row>\tb\ncaption\n1\t2\n"},
    {"rows nested in another element of the table are no rows",
     Book(Row(Cell("a")) + "<Group>" + Row(Cell("nested")) + "</Group>" + Row(Cell("c")) + Row(Cell("1"))),
     ReadFailure::kNone, "a\n1\n"},
    {"a prefixed row is a row; other names are no rows",
     Book("<Column ss:Width=\"80\"/>" + Row(Cell("a")) + "<ss:Row>" + Cell("ns") + "</ss:Row><row>" + Cell("lower") +
          "</row><Rows/>" + Row(Cell("c")) + "<Row2>" + Cell("x") + "</Row2>" + Row(Cell("1"))),
     ReadFailure::kNone, "a\nc\n1\n"},
    {"a Row of another namespace is no row",
     Book(Row(Cell("a")) + Row(Cell("b")) + "<o:Row xmlns:o=\"urn:other\">" + Cell("other") + "</o:Row>" +
          Row(Cell("1"))),
     ReadFailure::kNone, "a\n1\n"},
    {"'>' and '/>' inside quoted attributes",
     Book("<Row ss:Note=\"a>b\" x='/>'>" + Cell("a") + "<Cell ss:Formula=\"=IF(A1>2,1,0)\"><Data>2</Data></Cell></Row>" +
          Row(Cell("c")) + Row(Cell("1"))),
     ReadFailure::kNone, "a\t2\n1\n"},
    {"entity and character references",
     Book(Row(Cell("&#x4E2D;&#22269;") + Cell("&amp;&lt;&gt;&quot;&apos;")) + Row(Cell("x")) + Row(Cell("a &#65; b"))),
     ReadFailure::kNone, "中国\t&<>\"'\na A b\n"},
    {"white space as written", Book(Row(Cell("  李四  ")) + Row("") + Row(Cell("\ta  b \n c\t") + Cell(" "))),
     ReadFailure::kNone, "  李四  \n\\ta  b \\n c\\t\t \n"},
    {"an undefined entity", Book(Row(Cell("&unknown;")) + kThreeRows), ReadFailure::kNotASheet, ""},
    {"rows placed by ss:Index, cells by ss:Index and ss:MergeAcross",
     Book("<Row ss:AutoFitHeight=\"0\">" + Cell("a") + Cell("b") + Cell("c") + Cell("d") + "</Row>" +
          "<Row ss:Index=\"4\"><Cell ss:Index=\"3\"><Data>3</Data></Cell></Row>" +
          "<Row><Cell ss:MergeAcross=\"1\"><Data>m</Data></Cell>" + Cell("after") + "</Row>" +
          "<Row ss:Index=\"8\">" + Cell("last") + "</Row>"),
     ReadFailure::kNone, "a\tb\tc\td\n\n\t\t3\nm\t\tafter\n\n\nlast\n"},
    // Excel refuses a place that is not past the one reached.
    {"a row's ss:Index on the row already reached",
     Book(Row(Cell("a")) + "<Row ss:Index=\"1\">" + Cell("again") + "</Row>" + kThreeRows), ReadFailure::kNotASheet,
     ""},
    {"a row's ss:Index going back",
     Book(kThreeRows + "<Row ss:Index=\"5\">" + Cell("5") + "</Row><Row ss:Index=\"4\">" + Cell("4") + "</Row>"),
     ReadFailure::kNotASheet, ""},
    {"a row's ss:Index inside the span of the row before",
     Book(Row(Cell("a")) + "<Row ss:Span=\"2\"/><Row ss:Index=\"3\">" + Cell("3") + "</Row>"), ReadFailure::kNotASheet,
     ""},
    {"a cell's ss:Index going back",
     Book(Row(Cell("a")) + Row("") + Row(Cell("x") + Cell("y") + "<Cell ss:Index=\"1\"><Data>z</Data></Cell>")),
     ReadFailure::kNotASheet, ""},
    {"a cell's ss:Index inside the merge of the cell before",
     Book(Row(Cell("a")) + Row("") +
          Row("<Cell ss:MergeAcross=\"2\"><Data>m</Data></Cell><Cell ss:Index=\"3\"><Data>z</Data></Cell>")),
     ReadFailure::kNotASheet, ""},
    {"ss:Index right after the place reached",
     Book("<Row ss:Index=\"1\">" + Cell("a") + "</Row><Row ss:Index=\"3\"><Cell ss:Index=\"1\"><Data>x</Data></Cell>"
          "<Cell ss:Index=\"2\"><Data>y</Data></Cell></Row>"),
     ReadFailure::kNone, "a\nx\ty\n"},
    {"a row's ss:Span covers the rows after it",
     Book(Row(Cell("a")) + "<Row ss:Span=\"1\"/>" + Row(Cell("4"))), ReadFailure::kNone, "a\n\n4\n"},
    {"a row beyond the sheet", Book(Row(Cell("a")) + "<Row ss:Index=\"1048577\"/>"), ReadFailure::kTooLarge, ""},
    {"a cell beyond the sheet", Book(Row("<Cell ss:Index=\"16385\"/>")), ReadFailure::kTooLarge, ""},
    {"the last column of the sheet", Book(Row(Cell("a")) + Row("") + Row("<Cell ss:Index=\"16384\"><Data>z</Data></Cell>")),
     ReadFailure::kNone, "a\n" + std::string(16383, '\t') + "z\n"},
    {"empty rows, self-closing rows, cells and data",
     Book("<Row></Row><Row/>" + Row("<Cell/><Cell><Data/></Cell>" + Cell("x") + "<Cell ss:Index=\"5\"/>") +
          "<Row>  </Row>"),
     ReadFailure::kNone, "\n\t\tx\t\t\n\n"},
    {"text between the rows", Book("text " + Row(Cell("a")) + "more &amp; text" + Row(Cell("b")) + "tail"),
     ReadFailure::kNone, "a\n"},
    {"a byte order mark and CR LF line ends",
     "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n" + kBareRoot + "\r\n<Worksheet>\r\n<Table>\r\n<Row>\r\n" + Cell("a\r\nb\rc") +
         "\r\n</Row>\r\n<Row/>\r\n<Row>" + Cell("1&#13;") + "</Row>\r\n</Table>\r\n</Worksheet>\r\n</Workbook>\r\n",
     ReadFailure::kNone, "a\\nb\\nc\n1\\r\n"},
    {"several worksheets and tables: the first table of the first worksheet",
     kBareRoot + "<Worksheet><Table>" + kThreeRows + "</Table><Table>" + Row(Cell("second table")) +
         "</Table></Worksheet><Worksheet><Table>" + Row(Cell("second sheet")) + "</Table></Worksheet></Workbook>",
     ReadFailure::kNone, "a\tb\n1\t2\n"},
    {"a first worksheet without a table opens with no rows",
     kBareRoot + "<Worksheet/><Worksheet><Table>" + kThreeRows + "</Table></Worksheet></Workbook>",
     ReadFailure::kNotASheet, "\n"},
    {"a self-closing first table has no rows",
     kBareRoot + "<Worksheet><Table/><Table>" + kThreeRows + "</Table></Worksheet></Workbook>", ReadFailure::kNone,
     "\n"},
    {"a root of another name opens with no rows", "<?xml version=\"1.0\"?><Other><Row/></Other>",
     ReadFailure::kNotASheet, "\n"},
    {"a Workbook of another namespace opens with no rows",
     "<Workbook xmlns=\"urn:other\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table>" +
         kThreeRows + "</Table></Worksheet></Workbook>",
     ReadFailure::kNotASheet, "\n"},
    {"an unbound prefix", "<Workbook><Worksheet ss:Name=\"a\"><Table>" + kThreeRows + "</Table></Worksheet></Workbook>",
     ReadFailure::kNotASheet, ""},
    {"text after the root", Book(kThreeRows, "", "trailing text"), ReadFailure::kNotASheet, ""},
    {"a second root element after the first", Book(kThreeRows, "", "<Workbook/>"), ReadFailure::kNotASheet, ""},
    {"an XML declaration inside the table",
     Book(Row(Cell("a")) + "<?xml version=\"1\"?>" + Row(Cell("1"))), ReadFailure::kNotASheet, ""},
    {"a processing instruction inside a cell's text is left out",
     Book(Row("<Cell><Data>a<?pi x?>b</Data></Cell>")), ReadFailure::kNone, "ab\n"},
    {"a missing row end tag", Book(Row(Cell("a")) + "<Row>" + Cell("b") + Row(Cell("1"))), ReadFailure::kNotASheet, ""},
    {"a missing root end tag", kBareRoot + "<Worksheet><Table>" + kThreeRows + "</Table></Worksheet>",
     ReadFailure::kNotASheet, ""},
    {"a mismatched end tag in a cell", Book(Row("<Cell><Data>a</Datum></Cell>") + kThreeRows),
     ReadFailure::kNotASheet, ""},
    {"a row with a duplicated attribute", Book("<Row a=\"1\" a=\"2\">" + Cell("a") + "</Row>" + kThreeRows),
     ReadFailure::kNotASheet, ""},
    {"an unterminated comment in the table", Book(kThreeRows + "<!-- no end"), ReadFailure::kNotASheet, ""},
    {"text ends inside a row", Book(kThreeRows).substr(0, Book(kThreeRows).find("caption")), ReadFailure::kNotASheet,
     ""},
    {"a NUL after the root", Book(kThreeRows) + std::string(1, '\0'), ReadFailure::kBadEncoding, ""},
    {"a control character in a cell", Book(Row(Cell("a\x01"))), ReadFailure::kBadEncoding, ""},
    {"a reference to a character XML does not allow", Book(Row(Cell("&#0;"))), ReadFailure::kNotASheet, ""},
    {"bytes that are no UTF-8", Book(Row(Cell("a")) + "t\xE3" + Row(Cell("b")) + kThreeRows),
     ReadFailure::kBadEncoding, ""},
    // A character XML allows where the markup wants a quote: a fault of the
    // markup, also when a piece of the bytes ends inside the character.
    {"a letter where an attribute's quote belongs", Book(Row(Cell("a")) + "<Row ss:Index=\xD7\x8A\"5\"/>"),
     ReadFailure::kNotASheet, ""},
    {"the text ends in the lead byte of a UTF-8 sequence", Book(kThreeRows) + "\xE3", ReadFailure::kBadEncoding, ""},
    {"an entity declaration", "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY a \"aaaa\">]>" +
                                  Book(Row(Cell("&a;")) + kThreeRows).substr(22),
     ReadFailure::kNotASheet, ""},
    {"entities that expand a billion times",
     "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
     "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
     "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
     "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>" +
         Book(Row(Cell("&h;")) + kThreeRows).substr(22),
     ReadFailure::kNotASheet, ""},
    {"an external document type", "<?xml version=\"1.0\"?><!DOCTYPE Workbook SYSTEM \"file:///etc/passwd\">" +
                                      Book(kThreeRows).substr(22),
     ReadFailure::kNotASheet, ""},
    {"an encoding that is not read",
     "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" + Book(kThreeRows).substr(22), ReadFailure::kBadEncoding, ""},
    {"GB2312 declared, bytes that are no GB2312",
     "<?xml version=\"1.0\" encoding=\"gb2312\"?>" + Book(Row(Cell("\x81\x20"))).substr(22),
     ReadFailure::kBadEncoding, ""},
    {"GB18030 declared", "<?xml version=\"1.0\" encoding=\"GB18030\"?>" + Book(Row(Cell("\xD6\xD0\x81\x30\x81\x30"))).substr(22),
     ReadFailure::kNone, "中\xC2\x80\n"},
    {"UTF-16 declared on bytes that are not", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Book(kThreeRows).substr(22),
     ReadFailure::kBadEncoding, ""},
    {"elements nested deeper than 256", Book(Row(Cell(Nested(300)))), ReadFailure::kNotASheet, ""},
    {"elements nested 250 deep", Book(Row(Cell("x" + Nested(240)))), ReadFailure::kNone, "x\n"},
};

TEST(XmlSheetDocuments, ReadAsAnXmlParserReadsThemOrRefused) {
  testing_support::WorkFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadWithTheReader(sheettest::WriteSheet(folder, "orders.xls", c.text));
    // Compared before the rows and for every case, since a refused sheet may have handed out rows
    // before its fault was met.
    EXPECT_EQ(read.failure, c.failure);
    // What is not well-formed does not open; what is opens with its rows.
    if (c.rows.empty()) {
      // Rows that came out before the fault are allowed here, as with text after the root, which
      // lies behind all the rows. Rows together with kNone are not.
      EXPECT_TRUE(read.rows.empty() || read.failure != ReadFailure::kNone);
    } else {
      // Covers the documents that open and still end in kNotASheet, such as a first worksheet
      // without a table: the sheet must open and give an empty names line.
      EXPECT_EQ(read.opened, 1);
      EXPECT_EQ(read.rows, c.rows);
    }
    // The same bytes again without a file. A piece of 1 or 5 bytes cuts inside tags, references
    // and multi-byte characters, and the kind of failure must not depend on where the cut falls.
    for (std::size_t piece : {1u, 5u}) {
      PieceSource source(c.text, piece);
      const Read pieces = ReadStream(source);
      EXPECT_EQ(pieces.failure, c.failure) << piece;
      // For a refused document ReadStream still writes a names line, while the case has an empty
      // text, so the rows are compared only where the read succeeds.
      if (c.failure == ReadFailure::kNone) {
        EXPECT_EQ(pieces.rows, c.rows) << piece;
      }
    }
  }
}

// A fault after the last row still refuses the sheet: the reader reads to
// the document's end before it says there are no more rows.
TEST(XmlSheetDocuments, AFaultAfterTheRowsIsFoundAfterTheLastRow) {
  testing_support::WorkFolder folder;
  CExcelReader reader;
  // The 11 characters of the last end tag are swapped for one that does not match the root. The
  // place is searched for in a second copy of the same text, so it holds for the first as well.
  ASSERT_EQ(reader.OpenExcel(sheettest::WriteSheet(
                folder, "x.xls", Book(kThreeRows, "", "").replace(Book(kThreeRows).rfind("</Workbook>"), 11, "</Wb>"))),
            1);
  // Opening reports nothing yet, although the fault is already in the file: it is found by reading
  // on.
  EXPECT_EQ(reader.GetFailure(), ReadFailure::kNone);
  EXPECT_EQ(reader.NextRow(), 1);
  // The return value is 0 both at a clean end and at a fault, so a caller has to ask GetFailure
  // before it takes the rows as complete.
  EXPECT_EQ(reader.NextRow(), 0);
  EXPECT_EQ(reader.GetFailure(), ReadFailure::kNotASheet);
}

// Rows made on demand: a document of any size without holding it.
class RowMaker : public sheet::ByteSource {
 public:
  RowMaker(std::size_t rows, std::size_t columns) : m_rows(rows), m_columns(columns) {
    // Keeps the workbook's opening up to the end tag of its empty table; Read adds that tag again
    // after the last row.
    m_pending = Book("").substr(0, Book("").find("</Table>"));
  }
  // Makes rows until the request can be filled or the document is complete, hands out the front of
  // the text and keeps the rest for the next call. What is held stays near the size of one request
  // and one row, however many rows are asked for.
  long Read(char* to, std::size_t size) override {
    while (m_pending.size() < size && m_made <= m_rows) {
      // The step after the last row makes the end tags. With two rows, steps 0 and 1 make rows,
      // step 2 closes the document, and the count of 3 stops the loop, so later calls run the text
      // down to a return of 0.
      if (m_made == m_rows) {
        m_pending += "</Table></Worksheet></Workbook>\n";
      } else {
        // As Excel writes a row: indented, each cell on its own line.
        m_pending += "   <Row ss:AutoFitHeight=\"0\">\r\n";
        // Each text carries its row and column, both counted from 0, so a test can tell from a
        // value that it came from the right place.
        for (std::size_t c = 0; c < m_columns; ++c) {
          m_pending += "    <Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">值" + std::to_string(m_made) + "-" +
                       std::to_string(c) + "</Data></Cell>\r\n";
        }
        m_pending += "   </Row>\r\n";
      }
      ++m_made;
    }
    const std::size_t n = std::min(size, m_pending.size());
    m_pending.copy(to, n);
    m_pending.erase(0, n);
    m_given += n;
    return static_cast<long>(n);
  }
  // Bytes handed out so far, not bytes made. The tests use it to show how far the reader has
  // really read.
  std::size_t Given() const { return m_given; }

 private:
  std::size_t m_rows, m_columns, m_made = 0, m_given = 0;
  std::string m_pending;
};

// 65,536 rows of 20 cells as Excel writes them: about 100 MB, which read as
// a whole document was beyond the old 64 MiB cap.
TEST(XmlSheetStream, ASheetOverSixtyFourMiBIsReadToItsLastRow) {
  RowMaker maker(65536, 20);
  // Ten minutes are ample for the size, and the empty second argument leaves out the stop request,
  // so neither should end this read.
  sheet::ReadBudget budget(std::chrono::minutes(10), {});
  sheet::XmlSheetReader reader(maker, budget);
  ASSERT_TRUE(reader.Open());
  sheet::XmlSheetRow row;
  std::size_t rows = 0;
  while (reader.NextRow(row)) ++rows;
  EXPECT_EQ(reader.Failure(), ReadFailure::kNone) << reader.Detail();
  EXPECT_EQ(rows, 65536u);
  // The row keeps the last one read after NextRow has returned false. Sheet rows count from 1 and
  // the made texts from 0, so row 65536 holds the text numbered 65535.
  EXPECT_EQ(row.sheetRow, 65536u);
  CStringArray last;
  row.AppendValues(last);
  ASSERT_EQ(last.size(), 20u);
  EXPECT_EQ(last[19], "值65535-19");
  // Guards the test itself: should the made rows get shorter, the document could fall under
  // 67,108,864 bytes and the test would no longer show what its name says.
  EXPECT_GT(maker.Given(), std::size_t{64} << 20);
}

TEST(XmlSheetStream, AStopRequestEndsTheReadAtItsNextPiece) {
  RowMaker maker(1000000, 20);  // about 1.5 GB, were it read
  bool stop = false;
  // The flag is captured by reference, so the test can set it in the middle of the read and the
  // budget sees the change when it next asks.
  sheet::ReadBudget budget(std::chrono::minutes(10), [&] { return stop; });
  sheet::XmlSheetReader reader(maker, budget);
  ASSERT_TRUE(reader.Open());
  sheet::XmlSheetRow row;
  // One row must come first, to show that the read was under way and was ended by the request.
  ASSERT_TRUE(reader.NextRow(row));
  stop = true;
  // Rows may still come out after the request, from bytes already read, so their number is not
  // checked; the failure and the bytes taken are.
  std::size_t more = 0;
  while (reader.NextRow(row)) ++more;
  EXPECT_EQ(reader.Failure(), ReadFailure::kStopped);
  // The limit is 2,097,152 bytes, a small part of the whole document, so a reader that noticed the
  // request late would fail here.
  EXPECT_LT(maker.Given(), std::size_t{2} << 20);  // the piece in hand, and no more
}

// A document made as it is read: `head`, `count` pieces made by piece(i),
// then `tail`.
class MadeSource : public sheet::ByteSource {
 public:
  // The pieces are made by a function called with 0 up to count - 1, one after another as the
  // reader asks, so two million elements need not be held at once. The head is simply the first
  // pending text.
  MadeSource(std::string head, std::size_t count, std::function<std::string(std::size_t)> piece, std::string tail)
      : m_pending(std::move(head)), m_count(count), m_piece(std::move(piece)), m_tail(std::move(tail)) {}
  long Read(char* to, std::size_t size) override {
    while (m_pending.size() < size && m_made <= m_count) {
      // The step numbered count adds the tail, and the loop condition ends after it. With a count
      // of 1 the document is the head, piece 0 and the tail.
      m_pending += m_made < m_count ? m_piece(m_made) : m_tail;
      ++m_made;
    }
    const std::size_t n = std::min(size, m_pending.size());
    m_pending.copy(to, n);
    m_pending.erase(0, n);
    return static_cast<long>(n);
  }

 private:
  std::string m_pending;
  std::size_t m_count, m_made = 0;
  std::function<std::string(std::size_t)> m_piece;
  std::string m_tail;
};

// Each bound refuses what passes it, and each document is one that only its
// own bound stops: without it the document reads to its end.
TEST(XmlSheetBounds, EachBoundRefusesWhatPassesIt) {
  // The text up to the table's end tag, so that the pieces land directly in the table, and the
  // tail then closes what the head opened.
  const std::string head = Book("").substr(0, Book("").find("</Table>"));
  const std::string tail = "</Table></Worksheet></Workbook>\n";
  const std::string mib(1u << 20, 'x');
  const struct {
    const char* what;
    std::size_t count;
    std::function<std::string(std::size_t)> piece;
    // Part of the message expected from the reader. The bounds share one failure kind, so this
    // text tells which of them stopped the read.
    const char* detail;
  } cases[] = {
      {"a cell of 4 MiB and a byte", 1,
       [&](std::size_t) { return Row(Cell(std::string(sheet::kMaxXmlCellBytes + 1, 'c'))); }, "a cell's text"},
      {"a row of five cells of 3.5 MiB", 1,
       [&](std::size_t) {
         std::string cells;
         // 7u << 19 is 3,670,016 bytes, or 3.5 MiB, which keeps each cell under the bound on one
         // cell. Five of them make 17.5 MiB, so it is their sum that is refused.
         for (int i = 0; i < 5; ++i) cells += Cell(std::string(7u << 19, 'r'));
         return Row(cells);
       },
       "a row's texts"},
      {"an attribute of 17 MiB", 1,
       [&](std::size_t) {
         std::string value;
         // Makes 17 MiB inside a single start tag. An attribute is not cell text, so the bounds on
         // a cell and on a row do not come into play.
         for (int i = 0; i < 17; ++i) value += mib;
         return "<Row ss:Note=\"" + value + "\">" + Cell("a") + "</Row>";
       },
       "markup longer than"},
      {"two million names the parser keeps", 2000000,
       [](std::size_t i) { return "<n" + std::to_string(i) + "/>"; }, "the XML parser would need more than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MadeSource source(head, c.count, c.piece, tail);
    sheet::ReadBudget budget(std::chrono::minutes(10), {});
    sheet::XmlSheetReader reader(source, budget);
    // The excess lies inside the table, so the sheet must open first and be refused while its rows
    // are read.
    ASSERT_TRUE(reader.Open());
    sheet::XmlSheetRow row;
    // The rows themselves do not matter. In the case of the two million names no element is a Row,
    // so the bound has to act within a single call of NextRow.
    while (reader.NextRow(row)) {
    }
    EXPECT_EQ(reader.Failure(), ReadFailure::kTooLarge) << reader.Detail();
    EXPECT_NE(reader.Detail().find(c.detail), std::string::npos) << reader.Detail();
  }
}

TEST(XmlSheetStream, ATimeLimitEndsTheRead) {
  RowMaker maker(1000000, 20);
  // A negative limit lies in the past from the start, so the test needs no waiting and does not
  // depend on the speed of the machine.
  sheet::ReadBudget budget(-std::chrono::seconds(1), {});  // already over
  sheet::XmlSheetReader reader(maker, budget);
  // The limit has to be noticed while opening, before any row is asked for.
  EXPECT_FALSE(reader.Open());
  EXPECT_EQ(reader.Failure(), ReadFailure::kTimeLimit);
}

}  // namespace
