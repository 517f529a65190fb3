// FreeXL allocates a table of 16 bytes for every cell a sheet's dimensions
// declare, for every sheet, as it opens a workbook (even when it opens one
// only for its information): a 6 KB workbook declaring 65,536 x 256 cells on
// four sheets took 1 GB. Its allocations (the helper links FreeXL statically
// with --wrap=malloc) draw on a budget, all of them, as a table split over
// many sheets is many small ones: one beyond it fails, and FreeXL's open fails
// with it (or the helper ends), so the workbook does not open, as it would not
// anyway with more cells than the bound.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "FreeXLBudget.h"

namespace {

std::size_t g_budget = static_cast<std::size_t>(-1);
std::size_t g_taken = 0;

}  // namespace

namespace sheet {

void SetFreeXLBudget(std::size_t bytes) {
  g_budget = bytes;
  g_taken = 0;
}

}  // namespace sheet

extern "C" void* __real_malloc(std::size_t size);

extern "C" void* __wrap_malloc(std::size_t size) {
  // Freed blocks are not given back to the budget: one workbook is opened once.
  if (size > g_budget - g_taken) {
    errno = ENOMEM;
    return nullptr;
  }
  g_taken += size;
  return __real_malloc(size);
}
