#pragma once
// Runs the GUI thread's event loop until a condition holds or a bounded time
// has passed, for tests that wait on other threads or on queued events.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testing_support {

// Answers whether `done` held in the end.
template <typename Done>
bool PumpUntil(Done done, int limitMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace testing_support
