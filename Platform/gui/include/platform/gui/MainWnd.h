#pragma once
// The application's main window (the class library's AfxGetMainWnd): the
// window that other parts send their messages to. Start-up names it once the
// main frame exists; the frame takes its name back before it goes. Any
// thread may read it.

namespace platform::gui {

class MessageTarget;

void AfxSetMainWnd(MessageTarget* window);
// Null before start-up names a main window and after it has gone.
MessageTarget* AfxGetMainWnd();

}  // namespace platform::gui
