#pragma once
// Folders that only this user may enter: label files and lock files live in
// shared places (/tmp), where another user could otherwise read a label or
// swap a file before we use it.

#include <string>

#include "platform/PlatformExport.h"

namespace platform {

// Makes `folder` (its parent must exist) with mode 0700 unless it exists,
// and answers true only when it is now a real folder (not a symbolic link)
// owned by this user that nobody else may enter; an own folder with looser
// rights is narrowed to 0700.
PLATFORM_EXPORT bool EnsurePrivateFolder(const std::string& folder);

// As EnsurePrivateFolder, but answers the folder itself: a descriptor
// (O_DIRECTORY, close-on-exec) the caller closes, or -1. Files made through
// it with openat stay in that folder whatever is renamed or linked meanwhile.
PLATFORM_EXPORT int OpenPrivateFolder(const std::string& folder);
// Why EnsurePrivateFolder refused `folder`, for the log: "is a symbolic
// link", "is not a folder", "belongs to user 1000", "cannot be made private
// (mode 0777)", "cannot be made: <reason>"; empty when it would be accepted
// as it stands. Looks only; changes nothing.
PLATFORM_EXPORT std::string PrivateFolderRefusal(const std::string& folder);

// The folder for this user under the system temporary folder:
// TempFolder() + stem + "-" + uid + "/". Not created.
PLATFORM_EXPORT std::string UserTempFolder(const std::string& stem);

}  // namespace platform
