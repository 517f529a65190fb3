#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  // Advice only: a system without huge pages answers EINVAL, and nothing changes.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void ReserveLarge(std::string& text, std::size_t size) {
  const bool grows = size > text.capacity();
  text.reserve(size);
  if (grows && size >= kHugePage) AdviseHugePages(text.data(), text.capacity());
}

}  // namespace platform
