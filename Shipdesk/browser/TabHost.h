#pragma once
// What the browser tabs need of the window that shows them: the main frame,
// or a stand-in in tests. The document template finds it as the
// application's main window (platform::gui::AfxGetMainWnd), as the class
// library puts every child frame into the main MDI frame.

class CChildFrame;

class CTabHost {
 public:
  // Takes a new tab's frame and makes it the active tab. From then on the
  // frame's window title is the tab's label; deleting the frame removes the
  // tab.
  virtual void AddTabFrame(CChildFrame* frame) = 0;
  // Progress of a status-bar pane, redrawn at once; the pane clamps the
  // value to its range.
  virtual void SetPaneProgress(int nIndex, long nCurr) = 0;

 protected:
  ~CTabHost() = default;
};
