#pragma once
// The client's use of the message component: start-up, the lock, exit.

class CMainFrame;

// Start-up, once the frame is shown: the database under ".\userdata\", the
// signed-in account, the frame as the owner; server messages the reply parser
// reads from here on go to the component.
void StartNewsComponent(CMainFrame* frame);

// Which of the component's windows the lock hid.
struct NewsWindowsHidden {
  int tip = 0;
  bool popup = false;
  bool record = false;
};
// Nothing of the user's messages stays on screen over the unlock dialog.
NewsWindowsHidden HideNewsWindows(CMainFrame* frame);
// After a successful unlock: what was visible comes back.
void RestoreNewsWindows(CMainFrame* frame, const NewsWindowsHidden& hidden);

// Hands the server messages of the replies kept so far (login, keep-alive)
// to the component; GUI thread.
void HandOverKeptNews();

// Exit: messages are dropped again and the component closes its database.
void StopNewsComponent();
