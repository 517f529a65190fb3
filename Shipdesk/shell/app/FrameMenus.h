#pragma once
// The menu resources of the main frame: 128 (the menu bar), 311 (the tray
// menu) and 316 (the tab menu), registered for platform::gui::LoadMenu.

#include "platform/WinTypes.h"

void RegisterFrameMenus();

// Commands that have no counterpart here (the Internet options of the
// Windows control panel): shown, but disabled.
bool IsCommandAwaitingFeature(UINT id);
