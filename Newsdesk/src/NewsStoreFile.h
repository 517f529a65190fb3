#pragma once
// The message database's file on disk, apart from what is inside it.

#include <ctime>
#include <string>

namespace newsdesk {

// Moves a database file that SQLite cannot read out of the way, with its
// journal files, so a new one can take its place and the old one stays for
// whoever wants to look at it: "FVGroup.db" becomes
// "FVGroup.db.corrupt-20261217-213005" (the local time `when`; "-2", "-3"...
// follow when that name is taken). Answers the new name, or "" when the
// file could not be moved.
std::string SetAsideCorruptFile(const std::string& path, std::time_t when);

}  // namespace newsdesk
