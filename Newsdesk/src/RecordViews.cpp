#include "RecordViews.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

namespace {

// The lines' grey and the boxes' sizes, as the tree control draws them.
const QColor kLineColor(128, 128, 128);
const int kBoxSize = 9;

QPen DottedPen() {
  QPen pen(kLineColor, 1);
  pen.setCosmetic(true);
  pen.setDashPattern({1, 1});
  return pen;
}

bool HasNextSibling(const QModelIndex& index) { return index.sibling(index.row() + 1, 0).isValid(); }

// Paints the hot row's cells over a light tint of the highlight colour.
class HotRowDelegate : public QStyledItemDelegate {
 public:
  explicit HotRowDelegate(CNewsListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != m_list->HotRow()) return;
    QColor tint = option->palette.color(QPalette::Highlight);
    tint.setAlpha(48);
    option->backgroundBrush = tint;
  }

 private:
  CNewsListCtrl* m_list;
};

}  // namespace

CNewsTreeCtrl::CNewsTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(true);
  setIndentation(19);
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { OnCurrentChanged(current); });
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnExpanded(item); });
}

void CNewsTreeCtrl::OnCurrentChanged(QTreeWidgetItem* current) {
  // The item left behind is looked up by a persistent index: while the tree
  // is emptied it is gone, and the index says so.
  const QPersistentModelIndex previousIndex = m_selected;
  m_selected = current ? QPersistentModelIndex(indexFromItem(current)) : QPersistentModelIndex();
  // A release the tree never saw (it was hidden meanwhile) ends the press too.
  if (m_pressed && QGuiApplication::mouseButtons() == Qt::NoButton) m_pressed = m_openingWaits = false;
  if (m_pressed) {
    if (!std::exchange(m_openingWaits, true)) m_beforePress = previousIndex;
    m_pressSelected = m_selected;
    return;
  }
  OpenSelected(current, previousIndex.isValid() ? itemFromIndex(previousIndex) : nullptr);
}

void CNewsTreeCtrl::mousePressEvent(QMouseEvent* event) {
  m_pressed = true;
  QTreeWidget::mousePressEvent(event);
}

void CNewsTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  if (event->buttons() != Qt::NoButton) return;
  m_pressed = false;
  if (!std::exchange(m_openingWaits, false)) return;
  QTreeWidgetItem* current = m_pressSelected.isValid() ? itemFromIndex(m_pressSelected) : nullptr;
  OpenSelected(current, m_beforePress.isValid() ? itemFromIndex(m_beforePress) : nullptr);
  // What shows selected is the item the dialog lists.
  if (current && current == currentItem() && !current->isSelected()) setCurrentItem(current);
}

void CNewsTreeCtrl::OpenSelected(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (!current) return;
  bool containsCurrent = false;
  for (const QTreeWidgetItem* up = current; up && !containsCurrent; up = up->parent()) containsCurrent = up == previous;
  if (previous && !containsCurrent) previous->setExpanded(false);
  if (current->childCount() > 0) current->setExpanded(true);
}

void CNewsTreeCtrl::OnExpanded(QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  const int count = parent ? parent->childCount() : topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* sibling = parent ? parent->child(i) : topLevelItem(i);
    if (sibling != item && sibling->isExpanded()) sibling->setExpanded(false);
  }
}

void CNewsTreeCtrl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  painter->save();
  painter->setPen(DottedPen());
  const int step = indentation();
  const int top = rect.top();
  const int bottom = rect.bottom();
  const int middle = rect.center().y();
  // The item's own column is the last one left of its text.
  int column = rect.right() + 1 - step;
  int x = column + step / 2;
  // The first item of all has nothing above it to join.
  const bool first = !index.parent().isValid() && index.row() == 0;
  painter->drawLine(x, first ? middle : top, x, HasNextSibling(index) ? bottom : middle);
  painter->drawLine(x, middle, column + step - 1, middle);
  // Further left, a line for every ancestor that has siblings below.
  QModelIndex ancestor = index.parent();
  for (int left = column - step; ancestor.isValid() && left + step > rect.left(); left -= step) {
    if (HasNextSibling(ancestor)) painter->drawLine(left + step / 2, top, left + step / 2, bottom);
    ancestor = ancestor.parent();
  }
  if (model()->hasChildren(index)) {
    const QRect box(x - kBoxSize / 2, middle - kBoxSize / 2, kBoxSize - 1, kBoxSize - 1);
    painter->setPen(QPen(kLineColor, 1));
    painter->fillRect(box, palette().color(QPalette::Base));
    painter->drawRect(box);
    painter->setPen(QPen(palette().color(QPalette::Text), 1));
    painter->drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
    if (!isExpanded(index)) painter->drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
  }
  painter->restore();
}

CNewsListCtrl::CNewsListCtrl(int rows, int columns, QWidget* parent) : QTableWidget(rows, columns, parent) {
  setMouseTracking(true);
  setItemDelegate(new HotRowDelegate(this));
}

void CNewsListCtrl::mouseMoveEvent(QMouseEvent* event) {
  SetHotRow(rowAt(event->position().toPoint().y()));
  QTableWidget::mouseMoveEvent(event);
}

bool CNewsListCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) SetHotRow(-1);
  return QTableWidget::viewportEvent(event);
}

void CNewsListCtrl::SetHotRow(int row) {
  if (row == m_hotRow) return;
  m_hotRow = row;
  viewport()->update();
}
