#pragma once
// The record dialog's class tree and message list as the dialog styles them.
//
// CNewsTreeCtrl: dotted lines join every item to its parent and siblings
// (the root's too), a box with "+" or "-" before each item with children,
// and one open branch per level: selecting an item opens it and closes the
// item selected before (unless that one contains it), and opening a branch
// closes its open siblings.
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

 private:
  void OnCurrentChanged(QTreeWidgetItem* current);
  void OnExpanded(QTreeWidgetItem* item);

  // The item selected last; emptied when the tree drops it.
  QPersistentModelIndex m_selected;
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
