#include "FVGroupDoc.h"

#include "FVGroupView.h"

int g_nOpenDocuments = 0;

BOOL CFVGroupDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  ++g_nOpenDocuments;
  return TRUE;
}

void CFVGroupDoc::OnCloseDocument() {
  if (g_nOpenDocuments != 1) {
    --g_nOpenDocuments;
    CDocument::OnCloseDocument();
    return;
  }
  // The last tab stays open and goes home.
  if (auto* view = dynamic_cast<CFVGroupView*>(GetFirstView())) view->GoHome();
}
