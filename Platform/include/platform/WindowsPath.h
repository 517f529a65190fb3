#pragma once
// The design names files and folders the Windows way (".\log\", "c:\").
// NativePath turns such a path into one for this system:
//  - every "\" becomes "/";
//  - ".\" stays relative, that is, the process's working folder;
//  - a drive root ("c:\", "D:/") has no meaning here; the only file the design
//    keeps in a drive root is a log, so drive roots map to the working folder's
//    "log/" folder.

#include <string>
#include <string_view>

#include "platform/PlatformExport.h"

namespace platform {

PLATFORM_EXPORT std::string NativePath(std::string_view windowsPath);

// The system temporary folder with a trailing "/" (TMPDIR, else "/tmp/"),
// the counterpart of GetTempPath.
PLATFORM_EXPORT std::string TempFolder();

}  // namespace platform
