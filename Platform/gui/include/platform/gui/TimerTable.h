#pragma once
// A window's timers by id, as SetTimer and KillTimer give them: every tick
// arrives as WM_TIMER (wParam the timer id) in the window's WindowProc, on the
// window's thread. Setting an id that runs restarts it with the new period.
// SetTimer and KillTimer may be called from any thread (a worker sets and
// kills a timer on a window of the GUI thread); the table itself must be
// created on the window's thread and lives as long as the window.

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/gui/WindowMessage.h"

class QTimer;

namespace platform::gui {

using UINT_PTR = std::uintptr_t;

// The shortest period Windows runs a timer with.
inline constexpr unsigned USER_TIMER_MINIMUM = 10;

class TimerTable : private MessageTarget {
 public:
  explicit TimerTable(MessageTarget* window);
  ~TimerTable() override;

  // Returns the id, or 0 for the id 0 (refused).
  UINT_PTR SetTimer(UINT_PTR id, unsigned elapseMs);
  // FALSE (0) when no timer with that id runs.
  int KillTimer(UINT_PTR id);
  // On the window's thread.
  bool IsTimerRunning(UINT_PTR id) const;

 private:
  LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
  UINT_PTR SetHere(UINT_PTR id, unsigned elapseMs);
  int KillHere(UINT_PTR id);

  MessageTarget* const m_window;
  QObject m_context;  // ties the timers to the window's thread
  std::map<UINT_PTR, QTimer*> m_timers;
};

}  // namespace platform::gui
