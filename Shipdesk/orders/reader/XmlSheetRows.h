#pragma once
// The rows of an Excel 2003 XML sheet without a DOM of the whole document.
// TinyXML builds a node for every element, attribute and text: a sheet of
// 10,000 orders became a million heap blocks. Here TinyXML parses each Row of
// the first worksheet's first table on its own (in an element that lives for
// that row only) and the values are kept; the rest of the document, each run
// of those Rows (blanks between them only) replaced by one placeholder
// element, is parsed by TinyXML as a document (the skeleton).
//
// TinyXML parses an element the same wherever it stands: the text from its
// "<" alone decides where it ends and what it holds, and blanks between two
// elements make no node. So when the skeleton parses and every placeholder
// comes back as an element of its own in the table, the whole document
// parses as well and these are its rows. When not (a document this walk
// reads differently from TinyXML, or one TinyXML turns down), Load says so
// and the caller parses the whole document as before.

#include <tinyxml.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "HugePageArray.h"
#include "platform/XmlGuard.h"
#include "platform/WinTypes.h"

namespace sheet {

// The NULs that follow every text handed to TinyXML here.
constexpr std::size_t kXmlTextPadding = platform::kXmlParsePadding;

// A cell's column index (ss:Index) beyond this is not honoured.
constexpr int kMaxXmlColumns = 16384;

// Workbook > first Worksheet > first Table, matched by the names TinyXML
// gives ("ss:Table" is no "Table"); null when the path is missing.
const TiXmlElement* FirstXmlTable(const TiXmlDocument& document);

// Appends the values of an XML row: per cell the text of its first child
// element when that element's first child is text, else empty; a cell's
// ss:Index leaves the columns it skips empty.
void AppendXmlRowValues(const TiXmlElement& row, CStringArray& values);

// A row of the document: a Row element, and for a placeholder which of the
// rows it stands for. No element: before the first row or past the last.
struct XmlRowPosition {
  const TiXmlElement* element = nullptr;
  std::size_t row = 0;  // kept row, or kNotKept for a Row element of the document
  std::size_t last = 0;
};

class XmlSheetRows {
 public:
  static constexpr std::size_t kNotKept = std::numeric_limits<std::size_t>::max();

  // Parses `text` (followed by kXmlTextPadding NULs) into `document` this
  // way. False, with `document` empty, when the caller is to parse the whole
  // text instead.
  bool Load(std::string_view text, TiXmlDocument& document);

  // The first Row of the first table and the Rows after it, its siblings, in
  // the document Load filled (or in a whole document when Load said false).
  XmlRowPosition First(const TiXmlDocument& document) const;
  XmlRowPosition Next(const XmlRowPosition& position) const;
  // Appends the values of the row at `position` (none past the last).
  void AppendValues(const XmlRowPosition& position, CStringArray& values) const;

 private:
  XmlRowPosition At(const TiXmlElement* element) const;
  bool Fail(TiXmlDocument& document);
  bool Keep(const TiXmlElement& row);
  bool PlaceholdersInTable(const TiXmlDocument& document) const;

  std::string m_marker;  // the placeholders' attribute, a name the text does not hold; empty: no placeholders
  // The rows read alone, one after the other: all cells' text, where each
  // cell's text ends and its column, and where each row's cells end. Columns
  // a cell's ss:Index skips are filled when a row is read, as they always were.
  struct Cell {
    std::uint32_t end;
    std::uint32_t column;
  };
  HugePageArray<char> m_values;
  HugePageArray<Cell> m_cells;
  std::vector<std::size_t> m_rowEnds;
};

}  // namespace sheet
