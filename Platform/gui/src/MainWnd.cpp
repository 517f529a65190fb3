#include "platform/gui/MainWnd.h"

#include <atomic>

namespace platform::gui {
namespace {
std::atomic<MessageTarget*> g_mainWnd{nullptr};
}  // namespace

void AfxSetMainWnd(MessageTarget* window) { g_mainWnd = window; }

MessageTarget* AfxGetMainWnd() { return g_mainWnd.load(); }

}  // namespace platform::gui
