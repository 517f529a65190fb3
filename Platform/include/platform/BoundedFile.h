#pragma once
// Reading a small file at a path someone else may have planted something at:
// a link is not followed, a named pipe or a device never blocks the caller,
// and a file larger than the caller states is not read.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/PlatformExport.h"

namespace platform {

// The bytes of `path` when it is a regular file (not a symbolic link) of at
// most `maxBytes`; nothing otherwise (missing, a link, a pipe, a device, a
// folder, too large, or grown past `maxBytes` while read). Never waits for
// a writer.
PLATFORM_EXPORT std::optional<std::string> ReadBoundedRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace platform
