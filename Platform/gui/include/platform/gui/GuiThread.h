#pragma once
// Work for the GUI thread, asked for from any thread. Qt widgets live on the
// GUI thread only, so where the design lets a worker open a window of its
// own, the worker asks the GUI thread to do it and blocks exactly as long as
// the design's worker waits. The hand-over goes through the window-message
// queue (WindowMessage.h), so ThreadSanitizer sees it.

#include <functional>

namespace platform::gui {

// True on the thread that runs the application object.
bool IsGuiThread();

// Runs `work` on the GUI thread and returns once it has run; on the GUI
// thread itself it runs at once. False when no GUI thread can run it (no
// application object, or it is being destroyed): `work` did not run.
// The GUI thread must not be waiting for the caller meanwhile.
bool RunOnGuiThread(const std::function<void()>& work);

}  // namespace platform::gui
