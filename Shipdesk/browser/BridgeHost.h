#pragma once
// What the members of window.external need from the application: its print
// queue, the import flag, the wait dialog, the workers they start and the
// program log. The application object implements it; tests use their own.
// Every call comes on the GUI thread.

#include <cstddef>

#include "PrintDirect.h"
#include "PrintJobs.h"
#include "platform/WinTypes.h"

class CBridgeHost {
 public:
  virtual ~CBridgeHost() = default;

  // The application's print queue; read and changed under g_printQueueLock.
  virtual CPrintQueue& PrintQueue() = 0;
  // Hands the job at `job` in the queue to the label worker, which prints
  // jobs one after the other in the order they were handed over.
  virtual void StartPrintOrderThread(size_t job) = 0;

  // The import flag: set by importOrder, cleared by the import worker.
  virtual bool IsImporting() const = 0;
  virtual void SetImporting() = 0;
  virtual void StartImportOrderThread() = 0;

  // Returns once the wait dialog has its window.
  virtual void ShowWaitMessage(const CString& text) = 0;
  // Closes the wait dialog when it has a window.
  virtual void HideWaitDialog() = 0;

  // Takes ownership of `info`: the worker frees it.
  virtual void StartPrintDirectThread(PRINT_DIRECT_INFO* info) = 0;
  // 1 when the local print service answered, else 0.
  virtual int CheckPrintService() = 0;

  // One line in the program log at `level`; the text is data, never a format.
  virtual void WriteProgramLog(int level, const CString& text) = 0;
};

// The host every tab's bridge uses; null until the application sets it (the
// members then answer as failed and change nothing).
void SetBridgeHost(CBridgeHost* host);
CBridgeHost* GetBridgeHost();
