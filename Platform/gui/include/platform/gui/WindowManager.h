#pragma once
// What the X window manager keeps about a top-level window, where it
// matters to how the window comes back. Every call does nothing (or answers
// false) off X11, for example offscreen.

class QWidget;

namespace platform::gui {

// True when a window manager runs on the display (_NET_SUPPORTING_WM_CHECK
// on the root window).
bool WindowManagerRunning();

// A window hidden while minimised keeps the "hidden" mark in _NET_WM_STATE
// and the iconic initial state in WM_HINTS, so its next show maps it
// minimised again. Call this while the window is hidden, before showing it
// un-minimised: both are cleared; its other states (maximised) stay, so it
// comes back as it was before it was minimised.
void ForgetWindowManagerState(QWidget* window);

// Keeps a window out of the task bar and the pager (_NET_WM_STATE_SKIP_TASKBAR
// and _NET_WM_STATE_SKIP_PAGER); the window manager's window lists follow
// them. Call it before the window is shown: its other states stay.
void KeepOutOfTaskLists(QWidget* window);

}  // namespace platform::gui
