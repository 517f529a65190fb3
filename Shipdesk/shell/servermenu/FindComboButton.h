#pragma once
// The waybill search box of the server toolbar: an editable drop-down whose
// edit (id 319) takes at most 13 characters and shows the grey prompt
// "请输入运单号" while it is empty, whatever the focus. The list is the
// history of numbers asked for, most recent first. Enter in the edit and a
// history entry chosen are reported to the owner as the command 104 with
// its notification code. GUI thread only.

#include <QComboBox>
#include <QLineEdit>

#include <functional>

#include "platform/WinTypes.h"

class CFindComboButton;

class CFindComboEdit : public QLineEdit {
 public:
  static constexpr int kControlId = 319;
  static constexpr int kMaxChars = 13;
  explicit CFindComboEdit(CFindComboButton* owner);

 protected:
  // Enter ends here: the combo box would hand it back to the edit, which
  // would report it a second time.
  void keyPressEvent(QKeyEvent* event) override;
};

class CFindComboButton : public QComboBox {
 public:
  static constexpr UINT kCommandEnter = 0;       // the command itself
  static constexpr UINT kCommandSelChange = 1;   // CBN_SELCHANGE
  using CommandHandler = std::function<void(CFindComboButton* box, UINT code)>;

  explicit CFindComboButton(QWidget* parent = nullptr);

  void SetCommandHandler(CommandHandler handler) { m_handler = std::move(handler); }
  CFindComboEdit* GetFindEdit() const { return m_pFindEdit; }
  // True while the edit has the keyboard focus.
  BOOL HasFocus() const;

  // The text as the history keeps it: the entry of the same bytes (if any)
  // leaves its place, the text goes on top and is selected. An empty text
  // changes nothing.
  void AddToHistory(const CString& text);
  CString GetText() const;
  int GetHistoryCount() const { return count(); }
  CString GetHistoryEntry(int index) const;

 private:
  CFindComboEdit* m_pFindEdit = nullptr;
  CommandHandler m_handler;
};
