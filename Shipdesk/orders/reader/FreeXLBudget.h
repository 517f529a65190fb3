#pragma once
// The room FreeXL's allocations may take, all of them together, in the helper
// process (FreeXLBudget.cpp); unlimited until set.

#include <cstddef>

namespace sheet {

// FreeXL's cell table: 16 bytes a declared cell.
inline constexpr std::size_t kFreeXLCellBytes = 16;

void SetFreeXLBudget(std::size_t bytes);

}  // namespace sheet
