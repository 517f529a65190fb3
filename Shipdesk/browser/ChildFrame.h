#pragma once
// One tab of the main frame: the frame around a document's view. Its window
// title is the tab's label; the frame that shows the tabs follows it
// (QWidget::windowTitleChanged). A tab's frame has no system menu of its own.

#include <QWidget>

#include "platform/gui/WindowMessage.h"

class CDocument;
class CView;

class CChildFrame : public QWidget, public platform::gui::MessageTarget {
 public:
  CChildFrame();

  // The frame takes the view as its one child, filling it.
  void SetView(CView* view);
  CView* GetActiveView() const { return m_pView; }
  CDocument* GetActiveDocument() const;

  // The document's title becomes the frame's title.
  void OnUpdateFrameTitle();
  // Closing a document's last frame closes the document (which may keep it
  // open, as the last browser tab does); a frame without a document goes.
  void OnClose();

  // WM_CLOSE, posted or sent from anywhere: OnClose.
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                    platform::gui::LPARAM lParam) override;

 private:
  CView* m_pView = nullptr;
};
