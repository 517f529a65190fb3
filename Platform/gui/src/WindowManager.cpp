#include "platform/gui/WindowManager.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::gui {
namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The window's _NET_WM_STATE atoms.
std::vector<xcb_atom_t> NetWmStates(xcb_connection_t* connection, xcb_window_t id, xcb_atom_t state) {
  std::vector<xcb_atom_t> atoms;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  if (reply && reply->format == 32) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return atoms;
}

}  // namespace

bool WindowManagerRunning() {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  if (!screen || check == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool running = reply && xcb_get_property_value_length(reply) >= 4;
  std::free(reply);
  return running;
}

void ForgetWindowManagerState(QWidget* window) {
  xcb_connection_t* connection = Connection();
  if (!connection || !window || window->isVisible() || !window->windowHandle()) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // Only the hidden mark goes: the others (maximised) come back with the window.
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t hidden = Atom(connection, "_NET_WM_STATE_HIDDEN");
  if (hidden != XCB_ATOM_NONE) {
    std::vector<xcb_atom_t> kept = NetWmStates(connection, id, state);
    std::erase(kept, hidden);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(kept.size()), kept.data());
  }
  // WM_HINTS (nine 32-bit fields): the initial state becomes NormalState.
  constexpr uint32_t kStateHint = 1u << 1;
  constexpr uint32_t kNormalState = 1;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 9 * 4) {
    uint32_t hints[9];
    std::memcpy(hints, xcb_get_property_value(reply), sizeof hints);
    hints[0] |= kStateHint;
    hints[2] = kNormalState;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
  }
  std::free(reply);
  xcb_flush(connection);
}

void KeepOutOfTaskLists(QWidget* window) {
  xcb_connection_t* connection = Connection();
  if (!connection || !window || window->isVisible()) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // Qt adds its own states to these when it maps the window.
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  std::vector<xcb_atom_t> states = NetWmStates(connection, id, state);
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t atom = Atom(connection, name);
    if (atom != XCB_ATOM_NONE && std::find(states.begin(), states.end(), atom) == states.end()) states.push_back(atom);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(states.size()), states.data());
  xcb_flush(connection);
}

}  // namespace platform::gui
