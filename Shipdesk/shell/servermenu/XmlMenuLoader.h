#pragma once
// Builds the server menu from its XML text into a menu bar whose first popup
// is "文件(&F)" and whose last is "帮助(&H)": command items get ids from
// 40000 on, in document order, and are kept in an item map and in one group
// per menu level. Errors of the text are logged at level ER; nothing else
// reports them.
//
// The root's children: `file` items go to the top of the first popup, each
// `menus` child becomes a popup before "帮助(&H)", `help` items go to the
// top of the help popup. GUI thread only.

#include <functional>
#include <map>
#include <vector>

#include "MenuItemInfo.h"

class CLogger;
class QAction;
class QMenu;
class QWidget;
class TiXmlElement;

// An item whose icons are to be downloaded: the 16- and 24-pixel addresses.
struct MenuIconJob {
  UINT nID = 0;
  CString strSmall;
  CString strLarge;
};

class CXmlMenuLoader {
 public:
  // Registers a hot key for the item `id`; false when it cannot be had.
  // Called once the whole menu stands, so that every popup's mnemonic is
  // known, in document order.
  using HotKeyRegistrar = std::function<bool(UINT id, UINT modifiers, UINT key)>;

  CXmlMenuLoader(CLogger* log, HotKeyRegistrar registrar);

  // Parses `xml` (UTF-8) and adds its items to `menuBar` (a QMenuBar or a
  // QMenu of popups). Texts larger than 4 MB or nested deeper than 256 are
  // refused before parsing, as a text without root.
  void LoadXmlMenu(const CString& xml, QWidget* menuBar);

  MenuItemMap m_mapMenuItems;
  MenuGroups m_vecMenuGroups;
  std::vector<MenuIconJob> m_iconJobs;
  // The command item of each id, for its icon and its check mark.
  std::map<UINT, QAction*> m_actions;

 private:
  void LoadXmlMenuItems(const TiXmlElement* element, QMenu* menu, UINT* counter);
  QAction* AddCommand(const TiXmlElement* item, const CString& title, QMenu* menu, int position, UINT id);
  void AddHotKey(const char* hotKey, UINT id);
  void RegisterHotKeys();

  struct PendingHotKey {
    UINT id;
    CString text;
    UINT modifiers;
    UINT key;
  };

  CLogger* m_log;
  HotKeyRegistrar m_registrar;
  std::vector<PendingHotKey> m_hotKeys;
};

// Inserts `item` into `group` by toolbar order (compared as unsigned 32-bit
// numbers): equal orders keep their arrival order, except an order equal to
// the first item's, which goes in front.
void InsertByToolbarOrder(std::vector<MENU_ITEM_INFO>& group, const MENU_ITEM_INFO& item);
