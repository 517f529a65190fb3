#pragma once
// The X session's idle time (MIT-SCREEN-SAVER through libXss), kept apart
// because the X headers define names that clash with Qt's.

namespace platform::gui {

// False where the display is not X or offers no screen-saver extension.
bool SessionIdleMilliseconds(unsigned long* idleMs);

}  // namespace platform::gui
