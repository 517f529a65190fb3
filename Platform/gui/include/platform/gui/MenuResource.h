#pragma once
// Menu resources by id, as LoadMenu finds them in the program's resources.
// The program registers how each of its menus is built; LoadMenu builds a
// fresh copy that the caller owns. A menu resource is a bar of popups: each
// top-level item of the QMenu carries a popup (QAction::menu()), and every
// command item carries its command id in QAction::data().

#include <functional>
#include <memory>

#include "platform/WinTypes.h"

class QAction;
class QMenu;

namespace platform::gui {

using MenuBuilder = std::function<std::unique_ptr<QMenu>()>;

// Replaces what an id was registered with; an empty builder removes it.
void RegisterMenuResource(int id, MenuBuilder builder);
// Null when no menu has that id. GUI thread only.
std::unique_ptr<QMenu> LoadMenu(int id);

// A command item of `id` with `text` (UTF-8), appended to `menu`.
QAction* AppendMenuCommand(QMenu* menu, UINT id, const char* text);
// The popup at `position`, or null (GetSubMenu).
QMenu* GetSubMenu(const QMenu* menu, int position);
// The command id at `position`; 0xFFFFFFFF for a popup or no item, as
// GetMenuItemID answers.
UINT GetMenuItemID(const QMenu* menu, int position);
// Marks the default item (drawn bold), by position or by command id.
void SetMenuDefaultItem(QMenu* menu, UINT item, BOOL byPosition);

}  // namespace platform::gui
