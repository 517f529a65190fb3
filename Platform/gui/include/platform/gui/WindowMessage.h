#pragma once
// Window messages between threads, as the design sends and posts them.
//
// A window that receives messages derives from MessageTarget (besides its Qt
// class) and handles them in WindowProc on the thread that created it, the GUI
// thread for every widget:
//  - PostMessage queues the message and returns at once;
//  - SendMessage blocks the sender until WindowProc has returned and gives its
//    result; on the receiver's own thread it calls WindowProc directly.
// A message whose receiver is destroyed before it is handled is dropped; a
// sender waiting for it then gets 0. The GUI thread must never Send to a
// window of a worker that may be waiting on the GUI thread.
//
// Messages travel through a queue of our own per receiving thread, guarded
// by a standard mutex and woken through an eventfd, so every hand-over is
// visible to ThreadSanitizer (Qt's own event queue is not instrumented).

#include <cstddef>
#include <cstdint>

namespace platform::gui {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_USER = 0x0400;
inline constexpr unsigned PBM_SETPOS = WM_USER + 2;

class ThreadMailbox;

class MessageTarget {
 public:
  MessageTarget();
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  virtual LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) = 0;

 private:
  friend class ThreadMailbox;
  friend bool PostMessage(MessageTarget*, unsigned, WPARAM, LPARAM);
  friend LRESULT SendMessage(MessageTarget*, unsigned, WPARAM, LPARAM);
  friend std::size_t QueuedMessages(const MessageTarget*);
  ThreadMailbox* m_mailbox;
};

// A null target is refused: Post answers false, Send answers 0.
bool PostMessage(MessageTarget* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
LRESULT SendMessage(MessageTarget* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

// How many posted or sent messages wait in the queue for target: lets a
// caller (a test) know a message from another thread has arrived without
// handling it.
std::size_t QueuedMessages(const MessageTarget* target);

}  // namespace platform::gui
