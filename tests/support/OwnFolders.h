#pragma once
// Every test program runs inside folders of its own (own_folders, see
// OwnFolders.cpp): CTest starts it through the launcher; a program started
// any other way (by hand, from a debugger) starts itself again through it.
// Called first thing in main(), before any library has looked at HOME or
// the XDG folders.

namespace testing_support {

// Returns when the program already runs inside its own folders; otherwise
// replaces the process with the launcher running this program with the same
// arguments, or ends it when that cannot be done.
void EnterOwnFolders(char** argv);

}  // namespace testing_support
