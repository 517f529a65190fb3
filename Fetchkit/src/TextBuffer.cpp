#include "TextBuffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace fetchkit {

namespace {

// A transparent huge page. Filling megabytes of fresh memory costs a page
// fault per 4 KiB page, and a fault is expensive (in a virtual machine most
// of all); a 2 MiB page costs one.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From this size on a buffer is made of whole huge pages: the half page it
// may leave unused costs less than the small pages' faults.
constexpr std::size_t kHugeFrom = kHugePage / 2;

}  // namespace

char* ResizeTextBuffer(char* old, std::size_t keep, std::size_t& capacity) {
  if (capacity < kHugeFrom) return static_cast<char*>(std::realloc(old, capacity));
  if (old != nullptr && ::malloc_usable_size(old) >= capacity) {
    capacity = ::malloc_usable_size(old);
    return old;
  }
  if (capacity > SIZE_MAX - kHugePage) return nullptr;
  // Whole huge pages, aligned: the system backs only aligned 2 MiB ranges
  // with one. The pages beyond the text cost nothing until written.
  const std::size_t rounded = (capacity + kHugePage - 1) & ~(kHugePage - 1);
  char* fresh = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
  if (fresh == nullptr) return nullptr;
  // Advice only: refused, the buffer works the same with small pages.
  ::madvise(fresh, rounded, MADV_HUGEPAGE);
  if (keep > 0) std::memcpy(fresh, old, keep);
  std::free(old);
  capacity = rounded;
  return fresh;
}

}  // namespace fetchkit
