#pragma once
// GetLastInputInfo and GetTickCount for the idle lock. The last input is the
// session's, from the X screen-saver extension where the display offers it
// (xcb with MIT-SCREEN-SAVER); elsewhere (offscreen, Wayland) it is the last
// keyboard or mouse input to this program's own windows, seen by an
// application event filter. Ticks are a monotonic millisecond clock cut to
// 32 bits, so they wrap as GetTickCount does; callers subtract in unsigned
// arithmetic. GUI thread only.

#include "platform/WinTypes.h"

namespace platform::gui {

struct LASTINPUTINFO {
  UINT cbSize = sizeof(LASTINPUTINFO);
  DWORD dwTime = 0;  // tick of the last input
};

DWORD GetTickCount();
// FALSE when cbSize is not the structure's size.
BOOL GetLastInputInfo(LASTINPUTINFO* plii);

// Starts watching this program's input (done by the first GetLastInputInfo
// too); the start counts as an input. Needs the application object.
void StartInputWatch();
// Which source answers: true for the X screen-saver extension.
bool UsesSessionIdleTime();

// Tests: every tick reads `base` later than the clock says, and the last
// input is exactly `idle` ms before now, whatever input really came. A base
// near 2^32 makes the ticks wrap. Zeros restore the real clock and input.
void SetInputClockForTesting(DWORD base, DWORD idle);

}  // namespace platform::gui
