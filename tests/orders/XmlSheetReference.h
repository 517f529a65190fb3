#pragma once
// An XML order sheet read two ways, for the tests and the fuzzer to compare:
// the reference parses the whole document with TinyXML and walks the rows in
// its DOM, as the reader did before it read row by row; the other is the
// reader's XmlSheetRows, with the whole-document parse where it declines.

#include <tinyxml.h>

#include <string>
#include <vector>

#include "XmlSheetRows.h"

namespace sheettest {

struct XmlSheetRead {
  bool parsed = false;             // TinyXML took the document
  std::vector<CStringArray> rows;  // the first Row of the first table, then its Row siblings
  bool operator==(const XmlSheetRead&) const = default;
};

// The text and the NULs TinyXML needs after it.
inline std::string Padded(const std::string& text) { return text + std::string(sheet::kXmlTextPadding, '\0'); }

inline XmlSheetRead ReadWholeDocument(const std::string& text) {
  XmlSheetRead read;
  TiXmlDocument document;
  document.Parse(Padded(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
  read.parsed = !document.Error();
  if (!read.parsed) return read;
  const TiXmlElement* row = document.FirstChildElement("Workbook");
  for (const char* name : {"Worksheet", "Table", "Row"}) row = row ? row->FirstChildElement(name) : nullptr;
  for (; row; row = row->NextSiblingElement("Row")) {
    read.rows.emplace_back();
    sheet::AppendXmlRowValues(*row, read.rows.back());
  }
  return read;
}

// `alone`: whether the rows were parsed one by one.
inline XmlSheetRead ReadRowByRow(const std::string& text, bool& alone) {
  XmlSheetRead read;
  sheet::XmlSheetRows rows;
  TiXmlDocument document;
  const std::string padded = Padded(text);
  alone = rows.Load(std::string_view(padded.data(), text.size()), document);
  if (!alone) document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  read.parsed = !document.Error();
  if (!read.parsed) return read;
  for (sheet::XmlRowPosition row = rows.First(document); row.element; row = rows.Next(row)) {
    read.rows.emplace_back();
    rows.AppendValues(row, read.rows.back());
  }
  return read;
}

}  // namespace sheettest
