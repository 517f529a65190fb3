#pragma once
// The record dialog's class tree and message list as the dialog styles them.
//
// CNewsTreeCtrl: dotted lines join every item to its parent and siblings
// (the root's too), a box with "+" or "-" before each item with children,
// and one open branch per level: selecting an item opens it and closes the
// item selected before (unless that one contains it), and opening a branch
// closes its open siblings. A selection by the mouse opens and closes once
// the button is up: the view selects by the pointer's place during the
// press, and rows moving under it then would select another item than the
// one it made current.
//
// CNewsListCtrl: the row under the mouse is highlighted; a resting mouse
// selects nothing.

#include <QPersistentModelIndex>
#include <QTableWidget>
#include <QTreeWidget>

class CNewsTreeCtrl : public QTreeWidget {
 public:
  explicit CNewsTreeCtrl(QWidget* parent = nullptr);

 protected:
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnCurrentChanged(QTreeWidgetItem* current);
  // Opens `current` and closes `previous` unless it contains `current`.
  void OpenSelected(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void OnExpanded(QTreeWidgetItem* item);

  // The item selected last; emptied when the tree drops it.
  QPersistentModelIndex m_selected;
  // A button is down: the opening waits for its release. The item selected
  // before the press and the one selected last during it.
  bool m_pressed = false;
  bool m_openingWaits = false;
  QPersistentModelIndex m_beforePress;
  QPersistentModelIndex m_pressSelected;
};

class CNewsListCtrl : public QTableWidget {
 public:
  CNewsListCtrl(int rows, int columns, QWidget* parent = nullptr);

  // The row under the mouse, or -1.
  int HotRow() const { return m_hotRow; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void SetHotRow(int row);

  int m_hotRow = -1;
};
