#include "platform/gui/TimerTable.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace platform::gui {
namespace {
constexpr unsigned kSetTimer = WM_USER + 1;
constexpr unsigned kKillTimer = WM_USER + 2;
}  // namespace

TimerTable::TimerTable(MessageTarget* window) : m_window(window) {}

// The timers are children of m_context and go with it.
TimerTable::~TimerTable() = default;

UINT_PTR TimerTable::SetTimer(UINT_PTR id, unsigned elapseMs) {
  if (QThread::currentThread() == m_context.thread()) return SetHere(id, elapseMs);
  return static_cast<UINT_PTR>(SendMessage(this, kSetTimer, id, static_cast<LPARAM>(elapseMs)));
}

int TimerTable::KillTimer(UINT_PTR id) {
  if (QThread::currentThread() == m_context.thread()) return KillHere(id);
  return static_cast<int>(SendMessage(this, kKillTimer, id));
}

bool TimerTable::IsTimerRunning(UINT_PTR id) const { return m_timers.count(id) != 0; }

LRESULT TimerTable::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kSetTimer: return static_cast<LRESULT>(SetHere(wParam, static_cast<unsigned>(lParam)));
    case kKillTimer: return KillHere(wParam);
    default: return 0;
  }
}

UINT_PTR TimerTable::SetHere(UINT_PTR id, unsigned elapseMs) {
  if (id == 0) return 0;
  QTimer*& timer = m_timers[id];
  if (!timer) {
    timer = new QTimer(&m_context);
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, id] { m_window->WindowProc(WM_TIMER, id, 0); });
  }
  const unsigned period = std::clamp<unsigned>(elapseMs, USER_TIMER_MINIMUM, INT_MAX);
  timer->start(static_cast<int>(period));
  return id;
}

int TimerTable::KillHere(UINT_PTR id) {
  const auto found = m_timers.find(id);
  if (found == m_timers.end()) return 0;
  QTimer* timer = found->second;
  m_timers.erase(found);
  // A handler may kill the timer whose tick it is handling.
  timer->stop();
  timer->deleteLater();
  return 1;
}

}  // namespace platform::gui
