#pragma once
// The document of one browser tab. It holds nothing of its own; it counts the
// open tabs and keeps the last one: closing the last document sends its view
// to the portal's home page instead.

#include "DocView.h"

// Open browser documents; GUI thread only.
extern int g_nOpenDocuments;

class CFVGroupDoc : public CDocument {
 public:
  BOOL OnNewDocument() override;
  void OnCloseDocument() override;
};
