#pragma once
// The program's worker threads (label print, direct print, import, update,
// cleanup), kept in one place so the exit can wait for them.
//
// Exit runs ShutDownWorkers on the GUI thread before the main frame and the
// log go: from then on a Send from a worker to a window of the GUI thread
// (SendMessage, RunOnGuiThread) answers 0 / false at once, Sends already
// waiting are woken with that answer, and no new worker starts; then the
// workers are waited for, for a bounded time. Workers see ShuttingDown() and
// stop at their next step.

#include <chrono>
#include <functional>

namespace platform::gui {

// Starts `work` on a new thread. False (and `work` not run) once shutdown
// has begun or when no thread can be had.
bool StartWorker(std::function<void()> work);

// True from ShutDownWorkers until AllowWorkers.
bool ShuttingDown();

// Marks shutdown, wakes waiting Sends and joins every worker. Call it on the
// GUI thread; a worker that calls it would wait for itself.
void ShutDownWorkers();

// The same, but waits at most `wait` for the workers to end: those still
// running then (on a helper program, a file, a lock) are let go, to end with
// the process. Answers how many were let go.
int ShutDownWorkers(std::chrono::milliseconds wait);

// Lets workers start again (a new application object in the same process,
// as tests make them).
void AllowWorkers();

// Workers started and not yet joined (finished ones included).
int WorkerCount();

}  // namespace platform::gui
