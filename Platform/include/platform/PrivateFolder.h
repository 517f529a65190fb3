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

// Every file and folder the process makes from now on is its user's only
// (files 0600, folders 0700 at most): the process mask (umask) becomes 077.
// Programs call it first thing in main, while they are one thread.
PLATFORM_EXPORT void KeepNewFilesPrivate();

// Takes the group's and others' rights from `path` (a file or a folder of
// this user; a symbolic link is left alone, never followed), keeping the
// owner's as they are. True when it is now nobody else's.
PLATFORM_EXPORT bool NarrowToOwner(const std::string& path);

// The folder for this user under the system temporary folder:
// TempFolder() + stem + "-" + uid + "/". Not created.
PLATFORM_EXPORT std::string UserTempFolder(const std::string& stem);

}  // namespace platform
