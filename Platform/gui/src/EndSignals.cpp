#include "platform/gui/EndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <mutex>

namespace platform::gui {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, read by the handler; -1 until it exists.
volatile sig_atomic_t g_writeEnd = -1;

std::mutex g_lock;  // the three below
std::function<void(int)> g_onSignal;
int g_readEnd = -1;
QPointer<QSocketNotifier> g_notifier;  // goes with the application object

// Async-signal-safe: one write of one byte, errno kept. A full pipe (a flood
// of signals nobody has read yet) loses the byte, not the end.
void OnEndSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (g_writeEnd >= 0) [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
  errno = saved;
}

void DeliverPending(int readEnd) {
  unsigned char numbers[64];
  for (;;) {
    const ssize_t got = ::read(readEnd, numbers, sizeof numbers);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      std::function<void(int)> onSignal;
      {
        std::lock_guard guard(g_lock);
        onSignal = g_onSignal;
      }
      if (onSignal) onSignal(numbers[i]);
    }
  }
}

}  // namespace

bool CatchEndSignals(std::function<void(int signal)> onSignal) {
  std::lock_guard guard(g_lock);
  g_onSignal = std::move(onSignal);
  if (g_readEnd < 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kEndSignals) {
      // A signal the starter chose to ignore (nohup) stays ignored.
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
      ::sigaction(signal, &action, nullptr);
    }
  }
  if (!g_notifier) {
    // On the GUI thread, for as long as the application object lives.
    g_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    const int readEnd = g_readEnd;
    QObject::connect(g_notifier, &QSocketNotifier::activated, [readEnd] { DeliverPending(readEnd); });
  }
  return true;
}

const char* EndSignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "another signal";
  }
}

}  // namespace platform::gui
