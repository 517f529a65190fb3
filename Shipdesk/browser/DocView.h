#pragma once
// The class library's document/view core, as far as the browser tabs use it:
// a document is shown by views, each view sits in a child frame (one tab of
// the main frame), and a document template (DocTemplate.h) makes the three
// together and lists its documents. GUI thread only.

#include <QWidget>

#include <vector>

#include "platform/WinTypes.h"

class CChildFrame;
class CMultiDocTemplate;
class CView;

class CDocument {
 public:
  CDocument() = default;
  virtual ~CDocument();
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  // Nothing to set up, so the base succeeds.
  virtual BOOL OnNewDocument();
  // Closes every frame that shows the document (each takes its view along),
  // then deletes the document.
  virtual void OnCloseDocument();
  // The close-document command (57602). Nothing here ever needs saving.
  void OnFileClose();

  const CString& GetTitle() const { return m_strTitle; }
  // The titles of the frames (the tab labels) follow.
  void SetTitle(const CString& title);

  CView* GetFirstView() const { return m_viewList.empty() ? nullptr : m_viewList.front(); }
  const std::vector<CView*>& GetViews() const { return m_viewList; }
  CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  void AddView(CView* view);
  // When the last view goes, the document is closed (OnCloseDocument).
  void RemoveView(CView* view);

 private:
  friend class CMultiDocTemplate;

  CString m_strTitle;
  std::vector<CView*> m_viewList;
  CMultiDocTemplate* m_pDocTemplate = nullptr;
  bool m_bAutoDelete = true;  // off while the document closes its own frames
};

class CView : public QWidget {
 public:
  CView() = default;
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // The frame the view sits in, or null.
  CChildFrame* GetParentFrame() const;
  // The first update once the view has its document and frame; the base
  // does nothing.
  virtual void OnInitialUpdate() {}

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};
