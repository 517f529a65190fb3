#pragma once
// The requests to end that a desktop sends a program: SIGTERM (a logout,
// `systemctl --user stop`, a package manager), SIGINT (Ctrl+C in a terminal)
// and SIGHUP (the terminal went away). The handler only writes the signal's
// number into a pipe of ours; the GUI thread reads it in its event loop and
// hands it on there, where the program can end the way it always does.

#include <functional>

namespace platform::gui {

// Catches the three signals from now on (the handler is installed once per
// process and stays); `onSignal` runs on the GUI thread, in its event loop,
// once per signal received, with the signal's number. A later call replaces
// `onSignal`. A signal ignored when the program was started (nohup) stays
// ignored. False when the pipe could not be made. Needs the application
// object; call it on the GUI thread.
bool CatchEndSignals(std::function<void(int signal)> onSignal);

// "SIGTERM", "SIGINT", "SIGHUP", or "another signal".
const char* EndSignalName(int signal);

}  // namespace platform::gui
