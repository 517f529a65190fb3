#pragma once
// Numbers the browser tabs share with the main frame: the new-window
// message, the tab menu's commands and the browser's own result and state
// values.

#include "platform/WinTypes.h"
#include "platform/gui/WindowMessage.h"

// The view asks the main window for a new tab (SendMessage). wParam points at
// a QWebEnginePage* that the main frame sets to the new tab's page; lParam 0.
inline constexpr unsigned WM_NEW_BROWSER_WINDOW = platform::gui::WM_USER + 104;

// Commands of the tab popup menu 316.
inline constexpr unsigned ID_FILE_NEW = 57600;
inline constexpr unsigned ID_FILE_CLOSE = 57602;
inline constexpr unsigned ID_PAGE_REFRESH = 32778;
inline constexpr unsigned ID_PAGE_CLOSE_OTHERS = 32791;
inline constexpr unsigned ID_PAGE_CLOSE_ALL = 32794;

using HRESULT = long;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

// The browser's ready state (IWebBrowser2::get_ReadyState).
enum READYSTATE {
  READYSTATE_UNINITIALIZED = 0,
  READYSTATE_LOADING = 1,
  READYSTATE_LOADED = 2,
  READYSTATE_INTERACTIVE = 3,
  READYSTATE_COMPLETE = 4,
};
