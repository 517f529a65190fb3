#pragma once
// Order sheets for the tests, written at test time: .xls workbooks through
// the BIFF writer and Excel 2003 XML workbooks as text.

#include <filesystem>
#include <string>
#include <vector>

#include "BiffWriter.h"
#include "WorkFolder.h"

namespace sheettest {

// One XML cell: its text (as it stands in the document, so entities and
// character references stay), its ss:Index (0: none) and its ss:Type.
struct XmlCell {
  std::string text;
  int index = 0;
  std::string type = "String";
  bool noData = false;  // a styled empty cell: <Cell ss:StyleID="s1"/>
};
using XmlRow = std::vector<XmlCell>;

inline std::string XmlWorkbook(const std::vector<XmlRow>& rows, const std::string& sheetName = "Sheet1") {
  std::string text =
      "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
      " <Worksheet ss:Name=\"" + sheetName + "\">\n  <Table>\n";
  for (const XmlRow& row : rows) {
    text += "   <Row>";
    for (const XmlCell& cell : row) {
      text += "<Cell";
      if (cell.index) text += " ss:Index=\"" + std::to_string(cell.index) + "\"";
      if (cell.noData) {
        text += " ss:StyleID=\"s1\"/>";
        continue;
      }
      text += "><Data ss:Type=\"" + cell.type + "\">" + cell.text + "</Data></Cell>";
    }
    text += "</Row>\n";
  }
  return text + "  </Table>\n </Worksheet>\n</Workbook>\n";
}

// Simple XML rows from texts.
inline std::vector<XmlRow> XmlRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<XmlRow> out;
  for (const auto& row : rows) {
    XmlRow cells;
    for (const std::string& text : row) cells.push_back({text});
    out.push_back(cells);
  }
  return out;
}

// A provider-mode order sheet: texts at the sheet rows (0-based) given.
inline biff::Workbook XlsWithTexts(const std::vector<std::pair<int, std::vector<std::string>>>& rows,
                                   const std::string& sheet = "Sheet1") {
  biff::Workbook book;
  book.Sheet(sheet);
  for (const auto& [row, texts] : rows) {
    for (size_t c = 0; c < texts.size(); ++c) {
      if (!texts[c].empty()) book.Text(row, static_cast<int>(c), texts[c]);
    }
  }
  return book;
}

// A few kilobytes declaring far more cells than the bound: four sheets of
// 65,536 x 256, "Sheet1" among them.
inline biff::Workbook HugeDeclaredWorkbook() {
  biff::Workbook book;
  for (const char* name : {"Sheet1", "S2", "S3", "S4"}) book.Sheet(name).Text(0, 0, "a").Text(65535, 255, "z");
  return book;
}

// A small "Sheet1" (names "a" in sheet row 4, "b" in row 6) beside 300
// sheets of 65,535 rows.
inline biff::Workbook ManyLargeSheetsWorkbook() {
  biff::Workbook book;
  book.Sheet("Sheet1").Text(3, 0, "a").Text(5, 0, "b");
  for (int i = 0; i < 300; ++i) book.Sheet("S" + std::to_string(i)).Text(65534, 0, "z");
  return book;
}

inline std::string WriteSheet(const testing_support::WorkFolder& folder, const std::string& name,
                              const std::string& bytes) {
  const std::filesystem::path path = folder.path() / name;
  testing_support::WriteFileBytes(path, bytes);
  return path.string();
}

}  // namespace sheettest
