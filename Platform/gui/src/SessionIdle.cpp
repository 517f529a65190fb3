#include "SessionIdle.h"

#include <dlfcn.h>

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform::gui {
namespace {

// libXss is loaded when first needed, so the program runs where it is missing.
struct ScreenSaverApi {
  using QueryExtension = Bool (*)(Display*, int*, int*);
  using AllocInfo = XScreenSaverInfo* (*)();
  using QueryInfo = Status (*)(Display*, Drawable, XScreenSaverInfo*);

  Display* display = nullptr;
  XScreenSaverInfo* info = nullptr;
  QueryInfo queryInfo = nullptr;

  ScreenSaverApi() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return;
    void* library = ::dlopen("libXss.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    auto query = reinterpret_cast<QueryExtension>(::dlsym(library, "XScreenSaverQueryExtension"));
    auto alloc = reinterpret_cast<AllocInfo>(::dlsym(library, "XScreenSaverAllocInfo"));
    queryInfo = reinterpret_cast<QueryInfo>(::dlsym(library, "XScreenSaverQueryInfo"));
    int eventBase = 0;
    int errorBase = 0;
    if (!query || !alloc || !queryInfo || !query(x11->display(), &eventBase, &errorBase)) return;
    info = alloc();
    if (info) display = x11->display();
  }
};

}  // namespace

bool SessionIdleMilliseconds(unsigned long* idleMs) {
  // Made once, on the GUI thread, and kept as long as the display.
  static const ScreenSaverApi api;
  if (!api.display || !api.queryInfo(api.display, DefaultRootWindow(api.display), api.info)) return false;
  *idleMs = api.info->idle;
  return true;
}

}  // namespace platform::gui
