#pragma once
// Numbers the application object and the main frame share with the rest of
// the program: window messages, timers, commands and menu resources.

#include "SystemTray.h"
#include "platform/WinTypes.h"
#include "platform/gui/WindowMessage.h"

using platform::gui::WM_USER;

// Window messages to the main frame.
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned WM_SHOW_MESSAGE = WM_USER + 900;
inline constexpr unsigned WM_PRINT_RESULT = WM_USER + 1000;
inline constexpr unsigned WM_IMPORT_DONE = WM_USER + 1001;
// The tray icon's clicks, as the tray icon sends them.
inline constexpr unsigned WM_TRAY_NOTIFY = CSystemTray::WM_TRAY_NOTIFY;

// Show commands (ShowWindow).
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
// WM_SHOWWINDOW's status from a second start.
inline constexpr int SW_PARENTOPENING = 4;

// Timers on the main frame.
inline constexpr UINT TIMER_IMPORT_PROGRESS = 2026;
inline constexpr UINT TIMER_IDLE_LOCK = 2027;
inline constexpr UINT TIMER_SESSION_REFRESH = 2029;
inline constexpr unsigned kIdleLockPeriodMs = 1000;
inline constexpr unsigned kImportProgressPeriodMs = 200;
inline constexpr unsigned kSessionRefreshPeriodMs = 300000;

// Commands.
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_ORDER_IMPORT = 32810;
inline constexpr UINT ID_AUTO_RUN = 1020;
inline constexpr UINT ID_APP_OPTIONS = 32798;
inline constexpr UINT ID_INTERNET_OPTIONS = 32802;
inline constexpr UINT ID_APP_LOCK = 32808;
inline constexpr UINT ID_SWITCH_ACCOUNT = 32805;
inline constexpr UINT ID_APP_QUIT = 32803;
inline constexpr UINT ID_MESSAGE_MANAGER = 32807;
inline constexpr UINT ID_TRAY_SHOW_MAIN = 32775;
inline constexpr UINT ID_CLEAR_PRINT_QUEUE = 32811;

// Menu resources: the frame's menu bar, the tray menu, the tab menu.
inline constexpr int IDR_MAINFRAME_MENU = 128;
inline constexpr int IDR_TRAY_MENU = 311;
inline constexpr int IDR_TAB_MENU = 316;

// Status bar indicators.
inline constexpr UINT ID_INDICATOR_ICON = 102;
inline constexpr UINT ID_SEPARATOR_PANE = 59138;
inline constexpr UINT ID_INDICATOR_PROGRESS = 103;

// The window property that marks the login dialog and the main frame, named
// by string resource 128.
inline constexpr int SINGLE_INSTANCE_MARK = 0x1111;
