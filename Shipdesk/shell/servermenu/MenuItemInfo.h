#pragma once
// One command item of the server menu, and the command ids the server menu
// and its toolbar use.

#include <QPixmap>

#include <map>
#include <vector>

#include "platform/WinTypes.h"

inline constexpr UINT ID_XML_MENU_FIRST = 40000;
// Ids above this one get menu entries that no handler serves (shown disabled).
inline constexpr UINT ID_XML_MENU_LAST = 45000;
inline constexpr UINT ID_TOGGLE_ICON_SIZE = 126;
inline constexpr UINT ID_WAYBILL_QUERY = 104;

struct MENU_ITEM_INFO {
  // The 16- and 24-pixel icons; a null pixmap when none was loaded. Pixmaps
  // share their data, so the copies in the item map cost nothing.
  QPixmap pBmpSmall;
  QPixmap pBmpLarge;
  UINT nID = 0;
  CString strTitle;   // code page 936
  CString strType;    // the server's bytes, unconverted
  CString strTarget;
  CString strSrc;
  BOOL bToolbar = FALSE;
  int nToolbarOrder = 0;
};

using MenuItemMap = std::map<UINT, MENU_ITEM_INFO>;
// One group per menu level, its items sorted by toolbar order.
using MenuGroups = std::vector<std::vector<MENU_ITEM_INFO>>;

inline bool IsXmlMenuCommand(UINT id) { return id >= ID_XML_MENU_FIRST && id <= ID_XML_MENU_LAST; }
