#pragma once
// The rows of an Excel 2003 XML sheet without a DOM of the whole document.
// TinyXML builds a node for every element, attribute and text: a sheet of
// 10,000 orders became a million heap blocks. Here TinyXML parses each Row of
// the first worksheet's first table on its own (in an element that lives for
// that row only) and the values are kept; the rest of the document, each of
// those Rows replaced by a placeholder element, is parsed by TinyXML as a
// document (the skeleton).
//
// TinyXML parses an element the same wherever it stands: the text from its
// "<" alone decides where it ends and what it holds. So when the skeleton
// parses and every placeholder comes back as an element of its own in the
// table, the whole document parses as well and these are its rows. When not
// (a document this walk reads differently from TinyXML, or one TinyXML turns
// down), Load says so and the caller parses the whole document as before.

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace sheet {

// A cell's column index (ss:Index) beyond this is not honoured.
constexpr int kMaxXmlColumns = 16384;

// Workbook > first Worksheet > first Table, matched by the names TinyXML
// gives ("ss:Table" is no "Table"); null when the path is missing.
const TiXmlElement* FirstXmlTable(const TiXmlDocument& document);

// Appends the values of an XML row: per cell the text of its first child
// element when that element's first child is text, else empty; a cell's
// ss:Index leaves the columns it skips empty.
void AppendXmlRowValues(const TiXmlElement& row, CStringArray& values);

class XmlSheetRows {
 public:
  // Parses `text` (up to its NUL, as TinyXML reads) into `document` this
  // way. False, with `document` empty, when the caller is to parse the whole
  // text instead.
  bool Load(const char* text, TiXmlDocument& document);
  // Appends the values of `row`, a Row element of the document Load filled
  // (or of a whole document when Load said false).
  void AppendValues(const TiXmlElement& row, CStringArray& values) const;

 private:
  bool Fail(TiXmlDocument& document);
  void Keep(const CStringArray& values);
  bool PlaceholdersInTable(const TiXmlDocument& document, std::size_t count) const;

  std::string m_marker;  // the placeholders' attribute, a name the text does not hold; empty: no placeholders
  // The rows read alone, one after the other: all values' bytes, where each
  // value ends, and where each row's values end.
  std::string m_values;
  std::vector<std::uint32_t> m_valueEnds;
  std::vector<std::size_t> m_rowEnds;
};

}  // namespace sheet
