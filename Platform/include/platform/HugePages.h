#pragma once
// Large buffers written once from start to end take a page fault for every
// 4 KiB; with transparent huge pages (the system's "madvise" mode) they take
// one for every 2 MiB of the buffer's aligned middle.

#include <cstddef>
#include <string>

#include "platform/PlatformExport.h"

namespace platform {

// Advises huge pages for the whole 2 MiB pages inside [data, data + size).
PLATFORM_EXPORT void AdviseHugePages(void* data, std::size_t size);

// text.reserve(size), with huge pages advised for the room when it is large.
PLATFORM_EXPORT void ReserveLarge(std::string& text, std::size_t size);

}  // namespace platform
