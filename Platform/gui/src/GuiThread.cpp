#include "platform/gui/GuiThread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

#include "platform/gui/WindowMessage.h"

namespace platform::gui {
namespace {

constexpr unsigned kRunWork = WM_USER + 1;

// Lives on the GUI thread from the application object's construction to its
// destruction and runs what other threads send it.
class GuiThreadRunner : public MessageTarget {
 public:
  LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM) override {
    if (message != kRunWork) return 0;
    (*reinterpret_cast<const std::function<void()>*>(wParam))();
    return 1;
  }
};

std::atomic<GuiThreadRunner*> g_runner{nullptr};

void DeleteRunner() { delete g_runner.exchange(nullptr); }

// Runs while the application object is constructed, on its thread, once its
// event dispatcher exists.
void CreateRunner() {
  if (g_runner.load()) return;
  g_runner = new GuiThreadRunner;
  qAddPostRoutine(DeleteRunner);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CreateRunner)

bool IsGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool RunOnGuiThread(const std::function<void()>& work) {
  if (IsGuiThread()) {
    work();
    return true;
  }
  GuiThreadRunner* runner = g_runner.load();
  if (!runner) return false;
  return SendMessage(runner, kRunWork, reinterpret_cast<WPARAM>(&work)) == 1;
}

}  // namespace platform::gui
