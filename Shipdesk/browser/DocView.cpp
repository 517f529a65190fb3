#include "DocView.h"

#include <algorithm>

#include "ChildFrame.h"
#include "DocTemplate.h"

CDocument::~CDocument() {
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() { return TRUE; }

void CDocument::OnCloseDocument() {
  // Closing the frames removes the views, which would close the document
  // again; it is closed here, once.
  const bool autoDelete = m_bAutoDelete;
  m_bAutoDelete = false;
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    CChildFrame* frame = view->GetParentFrame();
    if (frame) {
      delete frame;
    } else {
      delete view;
    }
  }
  m_bAutoDelete = autoDelete;
  if (m_bAutoDelete) delete this;
}

void CDocument::OnFileClose() { OnCloseDocument(); }

void CDocument::SetTitle(const CString& title) {
  m_strTitle = title;
  for (CView* view : m_viewList) {
    if (CChildFrame* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle();
  }
}

void CDocument::AddView(CView* view) {
  if (view->m_pDocument) view->m_pDocument->RemoveView(view);
  m_viewList.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  const auto found = std::find(m_viewList.begin(), m_viewList.end(), view);
  if (found == m_viewList.end()) return;
  m_viewList.erase(found);
  view->m_pDocument = nullptr;
  if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CChildFrame* CView::GetParentFrame() const { return dynamic_cast<CChildFrame*>(parentWidget()); }
