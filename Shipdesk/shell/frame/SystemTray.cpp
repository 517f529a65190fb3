#include "SystemTray.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gui/MainWnd.h"
#include "platform/gui/MenuResource.h"
#include "platform/gui/MessageIds.h"

using namespace platform::gui;

namespace {

constexpr UINT_PTR kAnimationTimer = 1;

void SetForegroundWindow(QWidget* window) {
  if (!window) return;
  window->raise();
  window->activateWindow();
}

}  // namespace

void CopyTipText(char (&tip)[128], const CString& text) {
  size_t length = 0;
  // A lead byte (0x81 to 0xFE) and its trail byte make one character.
  while (length < text.size()) {
    const auto byte = static_cast<unsigned char>(text[length]);
    const size_t width = (byte >= 0x81 && byte <= 0xFE && length + 1 < text.size()) ? 2 : 1;
    if (length + width > sizeof tip - 1) break;
    length += width;
  }
  std::memcpy(tip, text.data(), length);
  tip[length] = '\0';
}

CSystemTray::CSystemTray() : m_timers(this) {}

CSystemTray::~CSystemTray() {
  if (m_bEnabled) {
    m_nid.uFlags = 0;
    Shell_NotifyIcon(NIM_DELETE, &m_nid);
    m_bEnabled = FALSE;
  }
  m_arrAnimIcons.clear();
  m_bHasWindow = false;
}

BOOL CSystemTray::Create(MessageTarget* pOwner, const CString& strTip, const QIcon& icon) {
  m_bEnabled = NotifyIconsSupported();
  if (!m_bEnabled) return FALSE;
  m_bHasWindow = true;
  m_nid.hWnd = pOwner ? pOwner : this;
  m_nid.uID = kIconId;
  m_nid.hIcon = icon;
  m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_nid.uCallbackMessage = WM_TRAY_NOTIFY;
  CopyTipText(m_nid.szTip, strTip);
  return TRUE;
}

void CSystemTray::AddIcon() {
  if (!m_bEnabled || m_bIconShown) return;
  m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  Shell_NotifyIcon(NIM_ADD, &m_nid);  // a refused icon still counts as shown
  m_bIconShown = TRUE;
}

void CSystemTray::RemoveIcon() {
  if (!m_bEnabled || !m_bIconShown) return;
  m_nid.uFlags = NIF_ICON;
  Shell_NotifyIcon(NIM_DELETE, &m_nid);
  m_bIconShown = FALSE;
}

LRESULT CSystemTray::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  if (wParam != m_nid.uID) return 0;
  MessageTarget* target = AfxGetMainWnd();
  auto* targetWindow = dynamic_cast<QWidget*>(target);

  if (lParam == WM_RBUTTONUP) {
    const std::unique_ptr<QMenu> menu = LoadMenu(static_cast<int>(m_nid.uID));
    QMenu* popup = GetSubMenu(menu.get(), 0);
    if (!popup) return 0;
    SetMenuDefaultItem(popup, m_nDefaultItem, m_bDefaultItemByPos);
    const QPoint cursor = QCursor::pos();
    // The popup belongs to the main window; with none there is nobody to
    // send the choice to.
    if (targetWindow) {
      SetForegroundWindow(targetWindow);
      if (const QAction* chosen = popup->exec(cursor)) PostMessage(target, WM_COMMAND, chosen->data().toUInt());
    }
  } else if (lParam == WM_LBUTTONDBLCLK) {
    SetForegroundWindow(targetWindow);
    UINT command = m_nDefaultItem;
    if (m_bDefaultItemByPos) {
      const std::unique_ptr<QMenu> menu = LoadMenu(static_cast<int>(m_nid.uID));
      const QMenu* popup = GetSubMenu(menu.get(), 0);
      if (!popup) return 0;
      command = GetMenuItemID(popup, static_cast<int>(m_nDefaultItem));
    }
    SendMessage(target, WM_COMMAND, command);
  }
  return 1;
}

void CSystemTray::OnTimer(UINT_PTR) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_timeAnimStart).count();
  const long elapsed = std::lround(seconds);
  if (m_nAnimSeconds > 0 && m_nAnimSeconds < elapsed) {
    StopAnimation();
  } else {
    StepAnimation();
  }
}

void CSystemTray::SetIconList(std::vector<QIcon> icons) { m_arrAnimIcons = std::move(icons); }

BOOL CSystemTray::Animate(UINT nDelayMilliSeconds, int nNumSeconds) {
  if (m_arrAnimIcons.empty()) return FALSE;
  StopAnimation();
  m_nAnimIndex = 0;
  m_hIconBeforeAnim = m_nid.hIcon;
  m_timeAnimStart = std::chrono::steady_clock::now();
  m_nAnimSeconds = nNumSeconds;
  m_nAnimTimer = m_timers.SetTimer(kAnimationTimer, nDelayMilliSeconds);
  return TRUE;
}

void CSystemTray::StepAnimation() {
  if (m_arrAnimIcons.empty()) return;
  if (++m_nAnimIndex >= static_cast<int>(m_arrAnimIcons.size())) m_nAnimIndex = 0;
  if (!m_bEnabled) return;
  m_nid.uFlags = NIF_ICON;
  m_nid.hIcon = m_arrAnimIcons[static_cast<size_t>(m_nAnimIndex)];
  Shell_NotifyIcon(NIM_MODIFY, &m_nid);
}

void CSystemTray::StopAnimation() {
  if (m_nAnimTimer) {
    m_timers.KillTimer(m_nAnimTimer);
    m_nAnimTimer = 0;
  }
  if (!m_hIconBeforeAnim.isNull() && m_bEnabled) {
    m_nid.uFlags = NIF_ICON;
    m_nid.hIcon = m_hIconBeforeAnim;
    Shell_NotifyIcon(NIM_MODIFY, &m_nid);
  }
  m_hIconBeforeAnim = QIcon();
}

LRESULT CSystemTray::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  if (message == m_nid.uCallbackMessage && message != 0) return OnTrayNotification(wParam, lParam);
  if (message == WM_TIMER) OnTimer(wParam);
  return 0;
}
