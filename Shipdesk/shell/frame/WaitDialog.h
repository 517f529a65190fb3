#pragma once
// The one wait window the client shows while long work runs (the update
// check, an order import, a label download, a page that asks for it): a
// small borderless window that only its picture control draws in, owned by
// the frame and kept out of task bars and window lists.
//
// The dialog object lives as long as the application; its window comes and
// goes. Any thread shows it with ShowWaitMessage and closes it by posting
// WM_CLOSE through PostMessage. Qt widgets live on the GUI thread only, so
// the window belongs to the GUI thread and a worker that shows it waits until
// the GUI thread has made it.

#include <atomic>
#include <mutex>

#include "platform/WinTypes.h"
#include "platform/gui/WindowMessage.h"

class CPictureEx;
class CWaitDialogWnd;
class QLabel;
class QWidget;

class CWaitDialog {
 public:
  enum { IDD = 350 };
  static constexpr int IDC_WAIT_MESSAGE = 1053;
  static constexpr int IDC_WAIT_PICTURE = 1055;

  // No window yet; may be a static object made before the application object.
  CWaitDialog() = default;
  ~CWaitDialog();
  CWaitDialog(const CWaitDialog&) = delete;
  CWaitDialog& operator=(const CWaitDialog&) = delete;

  // Non-null while the dialog has a window. Any thread may ask; the window
  // may close a moment later.
  const void* GetSafeHwnd() const { return m_pWnd.load(); }
  // Posts to the window, or answers FALSE when there is none. Any thread.
  BOOL PostMessage(UINT message, platform::gui::WPARAM wParam = 0, platform::gui::LPARAM lParam = 0);

  // The rest on the GUI thread only.

  // Makes the window from template 350 and shows it centred on the screen;
  // it stays until WM_CLOSE, Esc or Enter. FALSE when it has a window.
  BOOL Create();
  // Closes the window at once, its picture's animation with it; FALSE when
  // there is none. Exit calls it while the application object still exists.
  BOOL DestroyWindow();
  BOOL IsWindowVisible() const;
  // The window's text. Nothing displays it: the window has no title bar and
  // its message control stays hidden.
  void SetWindowText(const CString& text);
  CString GetWindowText() const;
  QWidget* GetWindow() const;
  // The picture control of the window, or null.
  CPictureEx* GetPicture() const { return m_picture; }

 private:
  friend class CWaitDialogWnd;
  BOOL OnInitDialog();
  void OnWindowGone(const CWaitDialogWnd* window);

  std::mutex m_postLock;  // a post never meets a window that is going
  std::atomic<CWaitDialogWnd*> m_pWnd{nullptr};
  QLabel* m_stMessage = nullptr;  // control 1053, while there is a window
  CPictureEx* m_picture = nullptr;  // control 1055: plays GIF 355
};

// The dialog's own run, here on the GUI thread: makes and shows the window
// unless it has one (at most one wait window exists). Answers 0.
UINT WaitDialogThreadProc(CWaitDialog* pDialog);

// What the application object's ShowWaitMessage does, from any thread:
// returns once the dialog has its window, and then gives a visible window
// the text.
void ShowWaitMessage(CWaitDialog& dialog, const CString& text);
