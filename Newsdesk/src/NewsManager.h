#pragma once
// CNewsManager: an ordered list of message records it owns, guarded by a lock
// that the owning (GUI) thread may enter again, with the tip window that shows
// the first of them and the owner window that receives a clicked message as
// WM_SHOW_MESSAGE.

#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "MiniNewsWnd.h"
#include "NewsRecordDlg.h"

class CNewsItem;

namespace platform::gui {
class MessageTarget;
}

class CNewsManager {
 public:
  CNewsManager() = default;
  CNewsManager(const CNewsManager&) = delete;
  CNewsManager& operator=(const CNewsManager&) = delete;
  virtual ~CNewsManager();

  // Makes the tip window for `owner`; 1 when it was made.
  int Create(platform::gui::MessageTarget* owner);

  int GetCount() const;
  // Null when index, taken as unsigned, is not below the count.
  CNewsItem* GetAt(int index) const;
  // Takes ownership; null adds nothing.
  void Add(CNewsItem* item);
  // Removes and deletes every record.
  void Clear();

  // Shows the record at index in the tip window (nothing when there is none).
  void ShowTip(int index);
  void ShowTipWindow();
  // 1 when the tip was visible and is now hidden.
  int HideTip();
  // While held, ShowTip only sets the texts; releasing shows the tip when a
  // message asked for it meanwhile.
  void HoldTip(bool hold);
  void NotifyOwner(int index);
  // Marks the record at index read in the store, drops it, shows the next.
  void MarkRead(int index);

  // Fills the record dialog's list from the records and selects row 0: the
  // first kListRowsPerTurn rows at once, the others over the next turns of
  // the event loop (the list has all its rows at once, empty until filled).
  void FillList();
  static constexpr int kListRowsPerTurn = 1000;
  // Rebuilds the record dialog's class tree from the records, shows the
  // dialog and selects the root.
  void BuildTree();

  CMiniNewsWnd& TipWindow() { return m_tip; }
  CNewsRecordDlg& RecordDialog() { return m_dialog; }

  // The pieces of a class path: each segment followed by `separator`, leading
  // separators dropped, empty ones skipped; the text after the last separator
  // is not a piece. The path is trimmed of white space first.
  static void SplitClassPath(const std::string& path, char separator, std::vector<std::string>& pieces);

 protected:
  mutable std::recursive_mutex m_lock;
  std::list<CNewsItem*> m_records;

 private:
  // Fills up to kListRowsPerTurn rows from `from` on, then asks for the next
  // turn unless the records changed meanwhile (another generation).
  void FillRows(int row, std::list<CNewsItem*>::const_iterator from, unsigned generation);
  // The tip's click: acts only on the record the tip showed, so a message
  // the user never saw is never marked read.
  void OnTipClick(int item);

  CMiniNewsWnd m_tip;
  // Not a Qt child of the owner: the manager alone destroys it.
  CNewsRecordDlg m_dialog;
  platform::gui::MessageTarget* m_owner = nullptr;
  const CNewsItem* m_shown = nullptr;
  bool m_held = false;
  bool m_showWhenReleased = false;
  // Changes whenever the records or the list's filling change.
  unsigned m_listGeneration = 0;
};
