#pragma once
// The Windows file attributes the design uses, on Linux:
//  - hidden: the file's name is listed in the ".hidden" file of its folder,
//    which Linux file managers honour;
//  - read-only: the file has no write permission bits.

#include <string>

#include "platform/PlatformExport.h"

namespace platform {

enum FileAttribute : unsigned {
  kAttributeNormal = 0,
  kAttributeReadOnly = 1u << 0,
  kAttributeHidden = 1u << 1,
};

// Makes the file's attributes exactly `attributes`. Returns false when the file
// does not exist or a change could not be made.
PLATFORM_EXPORT bool SetFileAttributes(const std::string& path, unsigned attributes);

// The file's current attributes; kAttributeNormal for a missing file.
PLATFORM_EXPORT unsigned GetFileAttributes(const std::string& path);

}  // namespace platform
