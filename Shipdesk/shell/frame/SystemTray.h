#pragma once
// The client's icon in the notification area. The main frame owns one,
// creates it with itself as the owner and adds the icon; the login flow
// removes the icon while the program is locked and adds it back after an
// unlock, working on m_bEnabled, m_bIconShown and m_nid directly or through
// AddIcon and RemoveIcon.
//
// The owner receives the icon's clicks as WM_TRAY_NOTIFY. Without an owner
// the tray object receives them itself and answers with its own popup menu
// and default command (OnTrayNotification). It can also animate the icon
// through a list of frames. GUI thread only.

#include <QIcon>

#include <chrono>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/gui/NotifyIcon.h"
#include "platform/gui/TimerTable.h"
#include "platform/gui/WindowMessage.h"

class CSystemTray : public platform::gui::MessageTarget {
 public:
  // The icon id, and the menu resource the tray's own popup comes from.
  static constexpr UINT kIconId = 128;
  // The icon's callback message: wParam the icon id, lParam the mouse message.
  static constexpr UINT WM_TRAY_NOTIFY = platform::gui::WM_USER + 1211;

  CSystemTray();
  // Removes the icon from the notification area, shown or not.
  ~CSystemTray() override;
  CSystemTray(const CSystemTray&) = delete;
  CSystemTray& operator=(const CSystemTray&) = delete;

  // Fills the icon data: owner (or, without one, the tray object), id 128,
  // the callback message, the icon and the tip (cut to whole characters
  // within 127 bytes). Does not add the icon. FALSE where the system has no
  // notification-area icons.
  BOOL Create(platform::gui::MessageTarget* pOwner, const CString& strTip, const QIcon& icon);

  // Adds the icon unless it is shown; removes it (for a lock) while it is.
  void AddIcon();
  void RemoveIcon();

  // The tray's own answer to its icon's clicks: the popup menu on a right
  // click, the default command on a left double click. 1 when it acted.
  virtual platform::gui::LRESULT OnTrayNotification(platform::gui::WPARAM wParam, platform::gui::LPARAM lParam);
  // One animation step (any timer id).
  void OnTimer(platform::gui::UINT_PTR nIDEvent);

  // The frames the icon animates through.
  void SetIconList(std::vector<QIcon> icons);
  // Steps through the frames every `nDelayMilliSeconds` for `nNumSeconds`
  // seconds (0 or less: until stopped), then shows the icon it had before.
  // FALSE without frames.
  BOOL Animate(UINT nDelayMilliSeconds, int nNumSeconds);

  // WM_TRAY_NOTIFY to OnTrayNotification, WM_TIMER to OnTimer.
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                    platform::gui::LPARAM lParam) override;

  BOOL m_bEnabled = FALSE;     // the system has notification-area icons; cleared when removed for good
  BOOL m_bIconShown = FALSE;   // the icon is in the notification area
  platform::gui::NOTIFYICONDATA m_nid;

 private:
  void StepAnimation();
  void StopAnimation();

  std::vector<QIcon> m_arrAnimIcons;
  platform::gui::UINT_PTR m_nAnimTimer = 0;
  int m_nAnimIndex = 0;
  std::chrono::steady_clock::time_point m_timeAnimStart;
  int m_nAnimSeconds = 0;
  QIcon m_hIconBeforeAnim;  // null when none
  UINT m_nDefaultItem = 0;
  BOOL m_bDefaultItemByPos = TRUE;
  bool m_bHasWindow = false;  // the tray object's own hidden window
  platform::gui::TimerTable m_timers;
};

// Copies `text` into the tip field: whole characters of code page 936 within
// 127 bytes, NUL-terminated.
void CopyTipText(char (&tip)[128], const CString& text);
