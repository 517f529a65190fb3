#pragma once
// The sheet "Sheet1" of an Excel 97-2003 workbook (BIFF8, and BIFF5 as
// Excel 95 wrote it) as a grid of UTF-8 cell texts in the forms
// SheetCellText.h lists, read in this process by our own reader: the
// compound file (CompoundFile.h), then the workbook's records
// (BiffWorkbook.h). Every size and count in the file is checked against its
// bytes; what cannot be read says why (XlsFailure).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// Why a workbook gave no sheet.
enum class XlsFailure : std::uint8_t {
  kNone,          // "Sheet1" was read
  kCannotOpen,    // the file could not be opened or read (missing, no permission, not a regular file)
  kNotAWorkbook,  // not an Excel 97-2003 workbook (or its compound file is damaged)
  kDamaged,       // a workbook whose records contradict themselves (WorkbookGrid::damage says how)
  kXlsx,          // an Excel 2007 or later workbook (a zip package), which is not read
  kEncrypted,     // protected by a password (encrypted workbook or encrypted package)
  kTooLarge,      // beyond the reader's bounds (file size, cells, texts)
  kNoOrderSheet,  // a workbook without a sheet named "Sheet1" (in any letter case)
  kStopped,       // the caller's check ended the read (its time limit, or the program stopping)
};

// A short English name of the reason, for logs.
const char* XlsFailureName(XlsFailure failure);

struct WorkbookGrid {
  enum Status : std::uint32_t { kNotAWorkbook = 0, kNoOrderSheet = 1, kSheetRead = 2 };
  Status status = kNotAWorkbook;
  XlsFailure failure = XlsFailure::kNotAWorkbook;
  std::string damage;  // kDamaged: what is wrong, for the log
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  // Every text once, each after its 32-bit length: one buffer, no string per
  // cell. The first entry is the empty text (blank cells point at it).
  std::string wire;
  // Row by row, rows x columns offsets into `wire` of the cells' texts.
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

// Bounds on outside bytes: the file, the cells of the sheet's grid (the
// provider's own limit is 65,536 rows of 256 columns), and its texts. A
// read holds the file's bytes or a copy of its workbook stream (both only
// while the copy is made), the texts and the grid: under 300 MiB.
inline constexpr std::size_t kMaxWorkbookBytes = 128u << 20;
inline constexpr long long kMaxWorkbookCells = 4ll << 20;
inline constexpr std::size_t kMaxWorkbookTextBytes = 128u << 20;

// Asked every few thousand records while a sheet is read: true ends the
// read (XlsFailure::kStopped). Empty: the read runs to its end.
using StopCheck = std::function<bool()>;

// The file at `path`: opened without blocking and read only when it is a
// regular file (a symbolic link to one is followed).
WorkbookGrid ReadXlsWorkbook(const std::string& path, const StopCheck& stop = {});
// An open file (read from its start; the caller keeps the descriptor).
WorkbookGrid ReadXlsWorkbookFd(int fd, const StopCheck& stop = {});
// The file's bytes.
WorkbookGrid ReadXlsWorkbookBytes(std::string_view bytes, const StopCheck& stop = {});

}  // namespace sheet
