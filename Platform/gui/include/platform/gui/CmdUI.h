#pragma once
// The class library's command-update record: before a menu shows a command,
// the window that handles the command says whether it is enabled or checked.
// A command nobody updates stays enabled.

namespace platform::gui {

class CCmdUI {
 public:
  explicit CCmdUI(unsigned id) : m_nID(id) {}

  void Enable(int on = 1) {
    m_bEnabled = on != 0;
    m_bEnableChanged = true;
  }
  void SetCheck(int check = 1) { m_nCheck = check; }

  const unsigned m_nID;
  bool m_bEnabled = true;
  bool m_bEnableChanged = false;  // an update handler decided
  int m_nCheck = 0;
};

}  // namespace platform::gui
