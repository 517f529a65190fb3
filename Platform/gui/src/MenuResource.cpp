#include "platform/gui/MenuResource.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <QVariant>

#include <map>

namespace platform::gui {
namespace {

std::map<int, MenuBuilder>& Builders() {
  static std::map<int, MenuBuilder> builders;
  return builders;
}

QAction* ItemAt(const QMenu* menu, int position) {
  if (!menu || position < 0) return nullptr;
  const QList<QAction*> items = menu->actions();
  return position < items.size() ? items[position] : nullptr;
}

}  // namespace

void RegisterMenuResource(int id, MenuBuilder builder) {
  if (builder) {
    Builders()[id] = std::move(builder);
  } else {
    Builders().erase(id);
  }
}

std::unique_ptr<QMenu> LoadMenu(int id) {
  const auto found = Builders().find(id);
  return found == Builders().end() ? nullptr : found->second();
}

QAction* AppendMenuCommand(QMenu* menu, UINT id, const char* text) {
  QAction* action = menu->addAction(QString::fromUtf8(text));
  action->setData(id);
  return action;
}

QMenu* GetSubMenu(const QMenu* menu, int position) {
  const QAction* item = ItemAt(menu, position);
  return item ? item->menu() : nullptr;
}

UINT GetMenuItemID(const QMenu* menu, int position) {
  const QAction* item = ItemAt(menu, position);
  if (!item || item->menu() || item->isSeparator()) return 0xFFFFFFFF;
  return item->data().toUInt();
}

void SetMenuDefaultItem(QMenu* menu, UINT item, BOOL byPosition) {
  if (!menu) return;
  if (byPosition) {
    menu->setDefaultAction(ItemAt(menu, static_cast<int>(item)));
    return;
  }
  for (QAction* action : menu->actions()) {
    if (!action->menu() && !action->isSeparator() && action->data().toUInt() == item) {
      menu->setDefaultAction(action);
      return;
    }
  }
}

}  // namespace platform::gui
