#include "WaitDialog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegion>
#include <QScreen>

#include <array>

#include "PictureEx.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/QtText.h"
#include "platform/gui/WindowManager.h"

using namespace platform::gui;

namespace {

// Template 350: 250 x 106 dialog units, "MS Shell Dlg" 8 pt, no title bar or
// border.
constexpr QSize kDialogSize(250, 106);
const std::array<DialogItem, 2> kItems = {{
    {CWaitDialog::IDC_WAIT_MESSAGE, ControlKind::Static, " ", QRect(49, 91, 154, 8), SS_CENTER},
    {CWaitDialog::IDC_WAIT_PICTURE, ControlKind::Picture, "", QRect(103, 13, 38, 21), WS_VISIBLE},
}};

// The frame, once start-up has named it: the wait window's owner.
QWidget* OwnerFrame() { return dynamic_cast<QWidget*>(AfxGetMainWnd()); }

}  // namespace

// The dialog's window. It ends the way a dialog's modal run ends: WM_CLOSE
// and Esc cancel, Enter is OK; then it goes. It is a pop-up owned by the
// frame (a tool window kept out of task bars and window lists), not a window
// of its own in the user's lists; before the frame exists it has no owner.
class CWaitDialogWnd : public QDialog, public MessageTarget {
 public:
  explicit CWaitDialogWnd(CWaitDialog* owner)
      : QDialog(OwnerFrame(), Qt::Tool | Qt::FramelessWindowHint), m_owner(owner) {}
  ~CWaitDialogWnd() override { m_owner->OnWindowGone(this); }

  LRESULT WindowProc(unsigned message, WPARAM, LPARAM) override {
    if (message == WM_CLOSE) reject();
    return 0;
  }
  void done(int result) override {
    if (m_ended) return;
    m_ended = true;
    // The picture's animation stops with the window.
    if (auto* picture = findChild<CPictureEx*>()) picture->OnDestroy();
    QDialog::done(result);
    m_owner->OnWindowGone(this);
    deleteLater();  // may be inside one of its own handlers
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      accept();
      return;
    }
    QDialog::keyPressEvent(event);  // Esc cancels
  }

 private:
  CWaitDialog* const m_owner;
  bool m_ended = false;
};

// A window still open when the program ends is left to the end of the
// process: by then the application object may be gone.
CWaitDialog::~CWaitDialog() = default;

BOOL CWaitDialog::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard guard(m_postLock);
  CWaitDialogWnd* window = m_pWnd.load();
  return window && platform::gui::PostMessage(window, message, wParam, lParam);
}

BOOL CWaitDialog::Create() {
  if (m_pWnd.load()) return FALSE;
  auto* window = new CWaitDialogWnd(this);
  const QFont font = DialogFont(8);
  const DialogBaseUnits base = GetDialogBaseUnits(font);
  window->setFont(font);
  window->resize(MapDialogSize(kDialogSize, base));
  auto* picture = new CPictureEx(window);
  CreateDialogItems(window, base, kItems, {{IDC_WAIT_PICTURE, picture}});
  // The dialog paints no background, for itself or behind its controls:
  // only the picture draws.
  window->setAttribute(Qt::WA_TranslucentBackground);
  m_stMessage = GetDlgItemAs<QLabel>(window, IDC_WAIT_MESSAGE);
  m_picture = picture;
  {
    std::lock_guard guard(m_postLock);
    m_pWnd = window;
  }
  OnInitDialog();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  KeepOutOfTaskLists(window);
  window->show();
  return TRUE;
}

BOOL CWaitDialog::OnInitDialog() {
  // Without a picture the dialog shows none.
  if (m_picture->LoadGifResource()) m_picture->Draw();
  // A see-through window needs a compositor; without one its empty parts
  // would show black. The window's shape is the picture's, so it reads the
  // same on every desktop.
  if (QWidget* window = m_pWnd.load()) window->setMask(QRegion(m_picture->geometry()));
  return TRUE;
}

BOOL CWaitDialog::DestroyWindow() {
  CWaitDialogWnd* window = m_pWnd.load();
  if (!window) return FALSE;
  delete window;  // its destructor clears m_pWnd; the picture joins its thread
  return TRUE;
}

void CWaitDialog::OnWindowGone(const CWaitDialogWnd* window) {
  std::lock_guard guard(m_postLock);
  if (m_pWnd.load() != window) return;
  m_pWnd = nullptr;
  m_stMessage = nullptr;
  m_picture = nullptr;
}

BOOL CWaitDialog::IsWindowVisible() const {
  const CWaitDialogWnd* window = m_pWnd.load();
  return window && window->isVisible();
}

void CWaitDialog::SetWindowText(const CString& text) {
  if (CWaitDialogWnd* window = m_pWnd.load()) window->setWindowTitle(AnsiToQString(text));
}

CString CWaitDialog::GetWindowText() const {
  const CWaitDialogWnd* window = m_pWnd.load();
  return window ? QStringToAnsi(window->windowTitle()) : CString();
}

QWidget* CWaitDialog::GetWindow() const { return m_pWnd.load(); }

UINT WaitDialogThreadProc(CWaitDialog* pDialog) {
  if (!pDialog->GetSafeHwnd()) pDialog->Create();
  return 0;
}

void ShowWaitMessage(CWaitDialog& dialog, const CString& text) {
  RunOnGuiThread([&] {
    WaitDialogThreadProc(&dialog);
    if (dialog.GetSafeHwnd() && dialog.IsWindowVisible()) dialog.SetWindowText(text);
  });
}
