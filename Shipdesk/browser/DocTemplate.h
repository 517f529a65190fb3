#pragma once
// The document template (a tab = document + child frame + view) and the
// application's document manager, which holds the templates. GUI thread
// only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/WinTypes.h"

class CDocManager;
class CDocument;
class CView;

class CMultiDocTemplate {
 public:
  using DocumentFactory = std::function<CDocument*()>;
  using ViewFactory = std::function<CView*()>;

  CMultiDocTemplate(UINT nIDResource, DocumentFactory newDocument, ViewFactory newView);
  // Deletes the documents still listed (the last browser tab, which never
  // closes itself).
  ~CMultiDocTemplate();
  CMultiDocTemplate(const CMultiDocTemplate&) = delete;
  CMultiDocTemplate& operator=(const CMultiDocTemplate&) = delete;

  // A new document shown by a new view in a new frame: the document starts
  // (OnNewDocument), the view gets its first update, and the frame becomes
  // the active tab of the main window. Null when the document does not start.
  CDocument* OpenDocumentFile();
  // OnCloseDocument of every document, oldest first.
  void CloseAllDocuments(BOOL bEndSession);

  // Oldest first; a copy, so callers may close documents while they walk it.
  std::vector<CDocument*> GetDocuments() const { return m_docList; }
  bool HasDocument(const CDocument* document) const;
  CDocManager* GetDocManager() const { return m_pDocManager; }
  UINT GetResourceID() const { return m_nIDResource; }

 private:
  friend class CDocument;
  friend class CDocManager;
  void RemoveDocument(CDocument* document);

  const UINT m_nIDResource;
  DocumentFactory m_newDocument;
  ViewFactory m_newView;
  std::vector<CDocument*> m_docList;
  CDocManager* m_pDocManager = nullptr;
};

class CDocManager {
 public:
  CDocManager() = default;
  ~CDocManager();
  CDocManager(const CDocManager&) = delete;
  CDocManager& operator=(const CDocManager&) = delete;

  void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> docTemplate);
  // The new-file command (57600): a new document of the first template.
  CDocument* OnFileNew();
  void CloseAllDocuments(BOOL bEndSession);
  // Over all templates.
  int GetOpenDocumentCount() const;
  std::vector<CMultiDocTemplate*> GetTemplates() const;

 private:
  std::vector<std::unique_ptr<CMultiDocTemplate>> m_templateList;
};
