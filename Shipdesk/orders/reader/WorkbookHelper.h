#pragma once
// FreeXL runs in a helper process of its own (shipdesk-sheet-reader): a
// hostile .xls can overrun buffers inside FreeXL 1.0.6 (found by fuzzing), so
// its parsing stays out of the client. The helper writes the sheet "Sheet1"
// as a grid of UTF-8 cell texts to its standard output; a helper that
// crashes, hangs or writes anything else means the workbook does not open.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

struct WorkbookGrid {
  enum Status : std::uint32_t { kNotAWorkbook = 0, kNoOrderSheet = 1, kSheetRead = 2 };
  Status status = kNotAWorkbook;
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  // The cell texts stay where the helper's output put them: one buffer, no
  // string per cell.
  std::string wire;
  // Row by row, rows x columns offsets into `wire` of the cells' texts, each
  // after its length (the wire form below).
  std::vector<std::uint32_t> cellStarts;

  // The text of a cell; none outside the grid.
  std::optional<std::string_view> Cell(std::uint32_t row, std::uint32_t column) const {
    if (row >= rows || column >= columns) return std::nullopt;
    const std::uint32_t start = cellStarts[static_cast<size_t>(row) * columns + column];
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(static_cast<unsigned char>(wire[start - 4 + i])) << (8 * i);
    return std::string_view(wire).substr(start, length);
  }
};

// The wire form: this magic, then status, rows and columns (32-bit, little
// endian), then each cell as its 32-bit length and its bytes.
inline constexpr char kMagic[] = "SDXL1\n";
inline constexpr std::size_t kMagicSize = sizeof kMagic - 1;

// The helper's output limits: cells of all sheets, and bytes written.
inline constexpr long long kMaxWorkbookCells = 4ll << 20;
inline constexpr std::size_t kMaxHelperOutput = 256u << 20;
inline constexpr int kHelperSeconds = 60;

// The helper's side (WorkbookFreeXL.cpp): reads `path` with FreeXL and writes
// the grid's wire form to `out` as it goes; false when writing failed.
bool WriteWorkbookWithFreeXL(const char* path, std::FILE* out);

// The grid from the helper's wire form; false (and kNotAWorkbook) when the
// bytes are not exactly one well-formed grid.
bool ParseWorkbookGrid(std::string wire, WorkbookGrid& grid);
inline bool ParseWorkbookGrid(std::string_view wire, WorkbookGrid& grid) {
  return ParseWorkbookGrid(std::string(wire), grid);
}

// Runs the helper on `path` and parses what it wrote. The helper is
// $SHIPDESK_SHEET_READER, else "shipdesk-sheet-reader" beside the program.
WorkbookGrid ReadWorkbookInHelper(const std::string& path);

}  // namespace sheet
