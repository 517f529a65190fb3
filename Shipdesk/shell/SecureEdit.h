#pragma once
// CSecureEdit: the password field of the login dialog. The control never
// holds the password: after every change it shows one "*" per byte of the
// password (code page 936) and the class keeps the real text. Pasting and the
// context menu are refused, so the password is typed.

#include <QLineEdit>

#include "platform/WinTypes.h"

class CSecureEdit : public QLineEdit {
 public:
  explicit CSecureEdit(QWidget* parent = nullptr);
  ~CSecureEdit() override;

  // Drops the password style the template gives the control: the field shows
  // the stars this class writes, and input methods stay available.
  void PreSubclassWindow();

  // The real text becomes `text` (code page 936); the field shows its stars.
  void SetRealText(const CString& text);
  const CString& GetRealText() const { return m_strRealText; }

 protected:
  // Run after every change of the control's text.
  void OnEnUpdate();

  void keyPressEvent(QKeyEvent* event) override;              // OnChar: no paste shortcut
  void inputMethodEvent(QInputMethodEvent* event) override;   // commits of any length
  void contextMenuEvent(QContextMenuEvent* event) override;   // OnContextMenu: no menu
  void mouseReleaseEvent(QMouseEvent* event) override;        // no middle-button paste

 private:
  void WriteStars(int caret);
  void RememberEditStart();

  CString m_strRealText;
  int m_nShownLength = 0;  // stars shown after the last change handled (bytes of the real text)
  bool m_bWritingStars = false;
  int m_nEditStart = -1;   // selection start (or caret) before the user's edit; -1 unknown
};
