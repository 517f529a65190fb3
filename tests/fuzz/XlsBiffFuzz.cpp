// The BIFF records of a workbook stream (BIFF8 and BIFF5): globals, shared
// strings over CONTINUE records, formats, sheets, every cell record and a
// formula's STRING. Every cell of a grid it gives must lie in its texts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "BiffWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const sheet::WorkbookGrid grid = sheet::ReadBiffWorkbook(std::string_view(reinterpret_cast<const char*>(data), size));
  if (grid.status != sheet::WorkbookGrid::kSheetRead) return 0;
  if (grid.cellStarts.size() != static_cast<std::size_t>(grid.rows) * grid.columns) std::abort();
  for (const std::uint32_t start : grid.cellStarts) {
    if (start < 4 || start > grid.wire.size()) std::abort();
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(static_cast<unsigned char>(grid.wire[start - 4 + i])) << (8 * i);
    if (length > grid.wire.size() - start) std::abort();
  }
  return 0;
}
