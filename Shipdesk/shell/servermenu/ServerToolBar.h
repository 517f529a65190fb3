#pragma once
// The server toolbar "蕨谷业务": a button for every server item that asks
// for one and has a small icon, group by group with a separator after each
// group, then the waybill box and the icon-size button ("大图标" while the
// icons are small, "小图标" while they are large). GUI thread only.

#include <QToolBar>

#include <functional>
#include <map>
#include <vector>

#include "MenuItemInfo.h"

class QToolButton;

class CServerToolBar : public QToolBar {
 public:
  explicit CServerToolBar(QWidget* parent = nullptr);

  // The buttons of `groups`: each item's command action from `actions`
  // (the menu's own, so menu and button share state and icon).
  void SetButtons(const MenuGroups& groups, const std::map<UINT, QAction*>& actions);
  // Placed after the buttons, before the icon-size button; once.
  void SetWaybillBox(QWidget* box);
  void SetLargeIcons(bool large);
  // Runs when the icon-size entry is chosen (command 126).
  void SetToggleHandler(std::function<void()> handler) { m_toggle = std::move(handler); }

  QString GetToggleText() const;
  int GetButtonCount() const;  // server buttons only

 private:
  std::vector<QAction*> m_placed;  // buttons and separators of SetButtons
  QAction* m_boxAction = nullptr;
  QAction* m_toggleAction = nullptr;
  QAction* m_toggleEntry = nullptr;
  std::function<void()> m_toggle;
};
