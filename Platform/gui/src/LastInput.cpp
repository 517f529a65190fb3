#include "platform/gui/LastInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>

#include "SessionIdle.h"

namespace platform::gui {
namespace {

std::atomic<DWORD> g_testBase{0};
std::atomic<DWORD> g_testIdle{0};
std::atomic<bool> g_testClock{false};

// The real clock, before any test offset.
DWORD RealTick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Records the tick of each keyboard or mouse input to the program's windows.
class InputWatch : public QObject {
 public:
  InputWatch() : m_lastInput(RealTick()) {}
  DWORD LastInput() const { return m_lastInput; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate: m_lastInput = RealTick(); break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  DWORD m_lastInput;
};

InputWatch* g_watch = nullptr;

}  // namespace

DWORD GetTickCount() { return RealTick() + g_testBase; }

void StartInputWatch() {
  if (g_watch || !QCoreApplication::instance()) return;
  g_watch = new InputWatch;
  // Owned by the application, so it goes with it.
  g_watch->setParent(QCoreApplication::instance());
  QObject::connect(g_watch, &QObject::destroyed, [] { g_watch = nullptr; });
  QCoreApplication::instance()->installEventFilter(g_watch);
}

bool UsesSessionIdleTime() {
  unsigned long idle = 0;
  return SessionIdleMilliseconds(&idle);
}

BOOL GetLastInputInfo(LASTINPUTINFO* plii) {
  if (!plii || plii->cbSize != sizeof(LASTINPUTINFO)) return FALSE;
  StartInputWatch();
  if (g_testClock) {
    plii->dwTime = GetTickCount() - g_testIdle;
    return TRUE;
  }
  unsigned long idle = 0;
  DWORD lastInput = 0;
  if (SessionIdleMilliseconds(&idle)) {
    lastInput = RealTick() - static_cast<DWORD>(idle);
  } else {
    lastInput = g_watch ? g_watch->LastInput() : RealTick();
  }
  plii->dwTime = lastInput;
  return TRUE;
}

void SetInputClockForTesting(DWORD base, DWORD idle) {
  g_testBase = base;
  g_testIdle = idle;
  g_testClock = base != 0 || idle != 0;
}

}  // namespace platform::gui
