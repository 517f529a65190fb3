#include <freexl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "FreeXLBudget.h"
#include "SheetCellText.h"
#include "WorkbookHelper.h"

namespace sheet {
namespace {

constexpr char kOrderSheet[] = "Sheet1";
// The grid goes out in pieces of this size, so that the client reads it
// while the helper still writes it.
constexpr size_t kPieceBytes = 64 << 10;

void Put32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.append(bytes, 4);
}

bool Flush(std::string& piece, std::FILE* out) {
  const bool written = std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  piece.clear();
  return written;
}

std::string Wire(WorkbookGrid::Status status, std::uint32_t rows = 0, std::uint32_t columns = 0) {
  std::string out(kMagic, kMagicSize);
  Put32(out, status);
  Put32(out, rows);
  Put32(out, columns);
  return out;
}

// Total cells of every sheet, or -1 when the workbook does not tell.
long long WorkbookCells(const void* workbook) {
  unsigned int sheets = 0;
  if (freexl_get_info(workbook, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) return -1;
  long long cells = 0;
  for (unsigned int i = 0; i < sheets; ++i) {
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(workbook, static_cast<unsigned short>(i)) != FREEXL_OK ||
        freexl_worksheet_dimensions(workbook, &rows, &columns) != FREEXL_OK) {
      return -1;
    }
    cells += static_cast<long long>(rows) * columns;
  }
  return cells;
}

// FreeXL's room: the cell tables of a workbook within the bound, and what
// grows with the file (sectors, shared strings: 2 to 4 times the file as
// measured, temporary copies included).
std::size_t FreeXLBudget(const char* path) {
  constexpr std::size_t kFixed = 16u << 20;
  constexpr std::size_t kPerFileByte = 16;
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(path, error);
  const std::size_t proportional =
      error ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, 1ull << 36)) * kPerFileByte;
  return static_cast<std::size_t>(kMaxWorkbookCells) * kFreeXLCellBytes + proportional + kFixed;
}

}  // namespace

bool WriteWorkbookWithFreeXL(const char* path, std::FILE* out) {
  // One open: the cell count is checked before any cell is read, and the
  // budget keeps a workbook declaring far more cells from taking the memory.
  SetFreeXLBudget(FreeXLBudget(path));
  const void* workbook = nullptr;
  if (freexl_open(path, &workbook) != FREEXL_OK) {
    freexl_close(workbook);
    std::string wire = Wire(WorkbookGrid::kNotAWorkbook);
    return Flush(wire, out);
  }
  const long long cells = WorkbookCells(workbook);
  if (cells < 0 || cells > kMaxWorkbookCells) {
    freexl_close(workbook);
    std::string wire = Wire(WorkbookGrid::kNotAWorkbook);
    return Flush(wire, out);
  }
  std::string wire = Wire(WorkbookGrid::kNoOrderSheet);
  bool written = true;
  unsigned int sheets = 0;
  if (freexl_get_info(workbook, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) sheets = 0;
  for (unsigned int i = 0; i < sheets; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(workbook, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name ||
        std::strcmp(name, kOrderSheet) != 0) {
      continue;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(workbook, static_cast<unsigned short>(i)) != FREEXL_OK ||
        freexl_worksheet_dimensions(workbook, &rows, &columns) != FREEXL_OK) {
      break;
    }
    wire = Wire(WorkbookGrid::kSheetRead, rows, columns);
    wire.reserve(kPieceBytes * 2);
    for (unsigned int row = 0; row < rows && written; ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue cell{};
        std::string text;
        if (freexl_get_cell_value(workbook, row, column, &cell) == FREEXL_OK) text = CellText(cell);
        Put32(wire, static_cast<std::uint32_t>(text.size()));
        wire += text;
      }
      if (wire.size() >= kPieceBytes) written = Flush(wire, out);
    }
    break;
  }
  freexl_close(workbook);
  return Flush(wire, out) && written;
}

}  // namespace sheet
