#pragma once
// A minimal writer of Excel 97-2003 workbooks (BIFF8 in a compound file), for
// tests: sheets of numbers, integers, texts (shared strings, any length),
// dates, times, blanks, numeric formulas and merged ranges. It writes only
// what a reader needs, so every fixture is made here, at test time.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace biff {

class Workbook {
 public:
  // Adds a worksheet (name in UTF-8); the cells below go to the last one added.
  // Texts go into the shared strings, each text once.
  Workbook& Sheet(const std::string& name);

  // Rows and columns from 0 (row 0 is the sheet's first row).
  Workbook& Number(int row, int column, double value);
  Workbook& Integer(int row, int column, int value);  // |value| < 2^29
  Workbook& Text(int row, int column, const std::string& utf8);
  // A text for many cells: its index among the shared strings, which
  // SharedText cells name.
  std::uint32_t SharedString(const std::string& utf8);
  Workbook& SharedText(int row, int column, std::uint32_t index);
  // Excel serial day numbers: 45413 is 2024-05-01; a fraction is the time of day.
  Workbook& Date(int row, int column, double serial);
  Workbook& DateTime(int row, int column, double serial);
  Workbook& Time(int row, int column, double fraction);
  Workbook& Blank(int row, int column);
  // A formula "=value" whose cached result is `value`.
  Workbook& Formula(int row, int column, double value);
  // How a STRING record's text goes on in CONTINUE records: each of them
  // starting with the option byte (Excel, LibreOffice), or without it
  // (Gnumeric).
  enum class Continued { kWithOptionByte, kWithoutOptionByte };
  // A formula whose cached result is the text `utf8`, in the STRING record
  // after it: its characters compressed (one byte each) when all are below
  // U+0100, else UTF-16; a text longer than the record goes on in CONTINUE
  // records of at most `piece` bytes.
  Workbook& FormulaText(int row, int column, const std::string& utf8, Continued style = Continued::kWithOptionByte,
                        size_t piece = 8224);
  Workbook& Merge(int firstRow, int lastRow, int firstColumn, int lastColumn);

  // The whole .xls file.
  std::string Bytes() const;

 private:
  struct SheetData {
    std::string name;
    std::string cells;  // cell records
    std::string merges;
    int rows = 0;
    int columns = 0;
  };
  SheetData& Current();
  void Cell(int row, int column, std::uint16_t type, std::uint16_t xf, const std::string& payload);
  // A NUMBER record in the cell format `xf` (general, date, time, date and time).
  Workbook& NumberCell(int row, int column, std::uint16_t xf, double value);

  std::vector<SheetData> m_sheets;
  std::vector<std::u16string> m_strings;
  std::unordered_map<std::u16string, std::uint32_t> m_stringIndex;
};

// The pieces records are made of, for tests that write records by hand.
void Put16(std::string& out, std::uint32_t v);
void Put32(std::string& out, std::uint32_t v);
void PutDouble(std::string& out, double v);
std::string Record(std::uint16_t type, const std::string& data);

// The workbook stream wrapped into a compound file (what Bytes() does).
std::string CompoundFile(const std::string& workbookStream);
// Streams of these names in the root storage of a compound file.
std::string CompoundFile(const std::vector<std::pair<std::u16string, std::string>>& namedStreams);

}  // namespace biff
