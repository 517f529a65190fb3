#include "ChildFrame.h"

#include <QVBoxLayout>

#include "DocView.h"
#include "platform/gui/QtText.h"

CChildFrame::CChildFrame() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void CChildFrame::SetView(CView* view) {
  m_pView = view;
  layout()->addWidget(view);
}

CDocument* CChildFrame::GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

void CChildFrame::OnUpdateFrameTitle() {
  if (const CDocument* document = GetActiveDocument())
    setWindowTitle(platform::gui::AnsiToQString(document->GetTitle()));
}

void CChildFrame::OnClose() {
  CDocument* document = GetActiveDocument();
  if (!document) {
    delete this;
    return;
  }
  for (const CView* view : document->GetViews()) {
    // Another frame still shows the document: only this frame goes.
    if (view->GetParentFrame() != this) {
      delete this;
      return;
    }
  }
  document->OnCloseDocument();
}

platform::gui::LRESULT CChildFrame::WindowProc(unsigned message, platform::gui::WPARAM, platform::gui::LPARAM) {
  if (message == platform::gui::WM_CLOSE) OnClose();
  return 0;
}
