#pragma once
// Where the server menu's "checkVersion" command meets the update checker.
// The installed command does the whole check (the version question, then
// the update or the answer to the user) without holding the GUI thread.
// Until one is installed no newer version is found.

#include <functional>

using VersionCheckCommand = std::function<void()>;

// Returns the previous command; an empty one restores the default.
VersionCheckCommand SetVersionCheckCommand(VersionCheckCommand command);
// Runs the installed command; without one, says "未检测到新版本".
void RunVersionCheckCommand();
