#pragma once
// Excel 2003 XML order sheets, read as a stream: one row of the first
// worksheet's first table at a time, so a sheet of any size costs the memory
// of one row and time linear in its bytes.
//
// The document is read by expat, the streaming XML parser (with namespace
// processing) that python3's ElementTree also stands on, after its bytes
// have become UTF-8 (XmlSheetInput.h). What is read of it:
//  - Workbook, Worksheet, Table, Row and Cell are matched by their local
//    name in the spreadsheet namespace (prefixed, as LibreOffice writes
//    "ss:Row", or not), or in no namespace;
//  - Row and Cell place themselves with ss:Index (1-based; a Row's ss:Span
//    and a Cell's ss:MergeAcross cover the rows and columns after them), so
//    rows and cells Excel leaves out keep their places; an ss:Index that is
//    not past the place already reached refuses the document, as Excel
//    refuses it;
//  - a cell's value is the character data of its first child element (the
//    "Data" element) before that element's first child element: text, CDATA
//    and references, white space as written, comments left out;
//  - a document that is not well-formed, or that has a document type
//    declaration (and so no entities of its own), is refused, also when the
//    fault lies after the rows: NextRow reads the document to its end before
//    it reports the last row read.
// Nesting deeper than 256 elements, a cell's text over 4 MiB, a row's texts
// over 16 MiB, a tag over 16 MiB, the parser's own memory over 64 MiB and
// rows or columns beyond the sheet bounds refuse it too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SheetReadBudget.h"
#include "XmlSheetInput.h"
#include "platform/WinTypes.h"

namespace sheet {

// Column and row bounds (those of the largest worksheet Excel writes).
inline constexpr int kMaxXmlColumns = 16384;
inline constexpr std::size_t kMaxXmlRows = 1048576;
inline constexpr std::size_t kMaxXmlCellBytes = 4u << 20;
inline constexpr std::size_t kMaxXmlRowBytes = 16u << 20;
inline constexpr std::size_t kMaxXmlTagBytes = 16u << 20;
inline constexpr std::size_t kMaxXmlParserBytes = 64u << 20;
inline constexpr int kMaxXmlDepth = 256;

// The spreadsheet namespace of Excel 2003 XML.
inline constexpr char kSpreadsheetNamespace[] = "urn:schemas-microsoft-com:office:spreadsheet";

// One Row of the table: its sheet row and its cells' texts (UTF-8).
struct XmlSheetRow {
  struct Cell {
    std::uint32_t end;     // where the cell's text ends in `text`
    std::uint32_t column;  // 0-based
  };
  std::size_t sheetRow = 0;  // 1-based
  std::string text;          // the cells' texts one after the other
  std::vector<Cell> cells;   // in increasing column order

  // One value per column up to the last cell; columns no cell fills get the
  // empty text.
  void AppendValues(CStringArray& values) const;
};

class XmlSheetReader {
 public:
  XmlSheetReader(ByteSource& source, ReadBudget& budget);
  ~XmlSheetReader();
  XmlSheetReader(const XmlSheetReader&) = delete;
  XmlSheetReader& operator=(const XmlSheetReader&) = delete;

  // Reads the document up to the rows of the first worksheet's first table,
  // or to its end when it has none. False when it is refused (Failure()).
  bool Open();
  // Whether the root is a Workbook whose first Worksheet has a Table.
  bool HasTable() const;
  // The next Row of that table. False after the last one, once the whole
  // document has been read and found well-formed, or when it is refused.
  bool NextRow(XmlSheetRow& row);

  ReadFailure Failure() const;
  // What refused the document, for the log.
  const std::string& Detail() const;

 private:
  class Parser;
  std::unique_ptr<Parser> m_parser;
};

}  // namespace sheet
