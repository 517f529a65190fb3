#include <freexl.h>

#include <cstring>

#include "SheetCellText.h"
#include "WorkbookHelper.h"

namespace sheet {
namespace {

constexpr char kOrderSheet[] = "Sheet1";
constexpr size_t kCellRoom = 12;  // a cell's length and a short text

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Wire(WorkbookGrid::Status status, std::uint32_t rows = 0, std::uint32_t columns = 0) {
  std::string out(kMagic, kMagicSize);
  Put32(out, status);
  Put32(out, rows);
  Put32(out, columns);
  return out;
}

// Total cells of every sheet, or -1 when the workbook does not tell; read
// before FreeXL loads any cell.
long long WorkbookCells(const char* path) {
  const void* info = nullptr;
  long long cells = -1;
  if (freexl_open_info(path, &info) == FREEXL_OK) {
    unsigned int sheets = 0;
    if (freexl_get_info(info, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK) {
      cells = 0;
      for (unsigned int i = 0; i < sheets && cells >= 0; ++i) {
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(info, static_cast<unsigned short>(i)) != FREEXL_OK ||
            freexl_worksheet_dimensions(info, &rows, &columns) != FREEXL_OK) {
          cells = -1;
        } else {
          cells += static_cast<long long>(rows) * columns;
        }
      }
    }
  }
  freexl_close(info);
  return cells;
}

}  // namespace

std::string ReadWorkbookWithFreeXL(const char* path) {
  const long long cells = WorkbookCells(path);
  if (cells < 0 || cells > kMaxWorkbookCells) return Wire(WorkbookGrid::kNotAWorkbook);
  const void* workbook = nullptr;
  if (freexl_open(path, &workbook) != FREEXL_OK) {
    freexl_close(workbook);
    return Wire(WorkbookGrid::kNotAWorkbook);
  }
  std::string out = Wire(WorkbookGrid::kNoOrderSheet);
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
    out = Wire(WorkbookGrid::kSheetRead, rows, columns);
    // Room for short texts, so the grid is not copied as it grows.
    out.reserve(out.size() + static_cast<size_t>(rows) * columns * kCellRoom);
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short column = 0; column < columns; ++column) {
        FreeXL_CellValue cell{};
        std::string text;
        if (freexl_get_cell_value(workbook, row, column, &cell) == FREEXL_OK) text = CellText(cell);
        Put32(out, static_cast<std::uint32_t>(text.size()));
        out += text;
      }
    }
    break;
  }
  freexl_close(workbook);
  return out;
}

}  // namespace sheet
