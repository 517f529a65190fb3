#include "ServerToolBar.h"

#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <QToolButton>

namespace {

constexpr int kSmallIcon = 16;
constexpr int kLargeIcon = 24;

}  // namespace

CServerToolBar::CServerToolBar(QWidget* parent) : QToolBar(parent) {
  setWindowTitle(QStringLiteral("蕨谷业务"));
  setObjectName(QStringLiteral("ServerToolBar"));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The class library's customize button: an arrow at the end whose one
  // entry switches the icon size.
  auto* button = new QToolButton(this);
  button->setArrowType(Qt::DownArrow);
  button->setAutoRaise(true);
  button->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(button);
  m_toggleEntry = menu->addAction(QString());
  m_toggleEntry->setData(ID_TOGGLE_ICON_SIZE);
  connect(m_toggleEntry, &QAction::triggered, this, [this] {
    if (m_toggle) m_toggle();
  });
  button->setMenu(menu);
  m_toggleAction = addWidget(button);
  SetLargeIcons(false);
}

void CServerToolBar::SetButtons(const MenuGroups& groups, const std::map<UINT, QAction*>& actions) {
  for (QAction* placed : m_placed) {
    removeAction(placed);
    if (placed->isSeparator() && placed->parent() == this) delete placed;
  }
  m_placed.clear();
  QAction* before = m_boxAction ? m_boxAction : m_toggleAction;
  for (const auto& group : groups) {
    for (const MENU_ITEM_INFO& item : group) {
      const auto found = actions.find(item.nID);
      if (item.nID == 0 || !item.bToolbar || item.pBmpSmall.isNull() || found == actions.end()) continue;
      insertAction(before, found->second);
      m_placed.push_back(found->second);
    }
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    insertAction(before, separator);
    m_placed.push_back(separator);
  }
}

void CServerToolBar::SetWaybillBox(QWidget* box) {
  if (m_boxAction) return;
  m_boxAction = insertWidget(m_toggleAction, box);
}

void CServerToolBar::SetLargeIcons(bool large) {
  const int size = large ? kLargeIcon : kSmallIcon;
  setIconSize(QSize(size, size));
  m_toggleEntry->setText(large ? QStringLiteral("小图标") : QStringLiteral("大图标"));
  m_toggleAction->setToolTip(m_toggleEntry->text());
}

QString CServerToolBar::GetToggleText() const { return m_toggleEntry->text(); }

int CServerToolBar::GetButtonCount() const {
  return static_cast<int>(std::count_if(m_placed.begin(), m_placed.end(), [](QAction* a) { return !a->isSeparator(); }));
}
