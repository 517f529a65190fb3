#include <freexl.h>

#include <cstdio>
#include <cstring>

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

bool WriteWorkbookWithFreeXL(const char* path, std::FILE* out) {
  const long long cells = WorkbookCells(path);
  if (cells < 0 || cells > kMaxWorkbookCells) {
    std::string wire = Wire(WorkbookGrid::kNotAWorkbook);
    return Flush(wire, out);
  }
  const void* workbook = nullptr;
  if (freexl_open(path, &workbook) != FREEXL_OK) {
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
