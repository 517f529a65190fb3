#pragma once
// Runs the GUI thread's event loop until a condition holds or a bounded time
// has passed, for tests that wait on other threads or on queued events. The
// one pair every test uses.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testing_support {

// Answers whether `done` held at some look. It is not asked again after it
// held: a condition on something that moves on (an animation on screen) may
// hold for a moment only.
template <typename Done>
bool PumpUntil(Done done, int limitMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    if (done()) return true;
    if (timer.elapsed() >= limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Runs the event loop for `ms` whatever happens: for what must not happen
// within that time (a refused window stays away, a started package writes
// nothing). Never a wait for something that will happen: PumpUntil waits
// for that.
inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

}  // namespace testing_support
