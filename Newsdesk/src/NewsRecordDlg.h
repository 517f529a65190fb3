#pragma once
// CNewsRecordDlg: the modeless dialog 3001 "消息记录": the class tree on the
// left, the message list top right, the selected message below it, and
// "清除", which deletes the read messages of the selected class. Its handlers
// act on the library's store and the store's record manager. Closing only
// hides it; it lives as long as its manager.

#include <QDialog>
#include <QRect>

#include <string>

#include "RichEditCtrlGS.h"
#include "SplitterControl.h"

class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr int IDD_NEWS_RECORD = 3001;
inline constexpr int IDC_NEWS_LIST = 3001;
inline constexpr int IDC_NEWS_CLEAR = 3002;
inline constexpr int IDC_NEWS_TREE = 3003;
inline constexpr int IDC_NEWS_VBAR = 3004;
inline constexpr int IDC_NEWS_HBAR = 3005;
inline constexpr int IDC_NEWS_PANE = 1032;

class CNewsRecordDlg : public QDialog {
 public:
  CNewsRecordDlg();
  ~CNewsRecordDlg() override;

  // Builds the controls from the template (OnInitDialog); once.
  void Create();

  QTreeWidget* Tree() const { return m_tree; }
  QTableWidget* List() const { return m_list; }
  CRichEditCtrlGS* Pane() const { return m_pane; }
  QPushButton* ClearButton() const { return m_clear; }
  CSplitterControl& VerticalBar() { return m_vBar; }
  CSplitterControl& HorizontalBar() { return m_hBar; }

  // The class prefix of a tree item: the texts from it up to (not including)
  // the root "所有消息", each followed by '/' (code page 936).
  static std::string ClassPrefix(const QTreeWidgetItem* item);

  void OnTreeSelChanged();
  // Said by the tree's build just before it selects the root: the records
  // it was built from are all of the account's, fresh from the store.
  void TreeBuiltFromAllRecords() { m_treeJustBuilt = true; }
  void OnClear();
  void OnListItemChanged(int row);
  void OnLink(const std::string& key);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void reject() override;

 private:
  void OnSplitterMoved(const SPC_NMHDR& note);
  void UpdateDragRanges();
  // How far the bars may still move without a pane, the tree or "清除"
  // leaving the view: the vertical bar left and right, the horizontal one up
  // and down (negative when already too far).
  int LeftRoom() const;
  int RightRoom(int dialogWidth) const;
  int UpRoom() const;
  int DownRoom() const;
  // Moves a bar by delta pixels (right or down) and its neighbours with it,
  // as a drop there would.
  void MoveBar(CSplitterControl& bar, int delta);
  void ClearPane();

  QTreeWidget* m_tree = nullptr;
  QTableWidget* m_list = nullptr;
  CRichEditCtrlGS* m_pane = nullptr;
  QPushButton* m_clear = nullptr;
  CSplitterControl m_vBar;
  CSplitterControl m_hBar;
  QRect m_clientRect;
  QSize m_initialSize;
  bool m_created = false;
  bool m_treeJustBuilt = false;
};
