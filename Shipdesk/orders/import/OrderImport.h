#pragma once
// The order import worker: the user picks a sheet, its rows become the order
// JSON, and its encoded text goes to the main frame, which posts it to the
// order-import page in the tab "运单导入". At most one runs at a time: the
// starter sets the import flag, the worker clears it on every way out.

#include "SheetReadBudget.h"
#include "platform/WinTypes.h"

// What the worker needs of the application object and its main frame. Every
// operation may be called from the worker's thread.
class CImportHost {
 public:
  virtual ~CImportHost() = default;
  // The open-file dialog for order sheets; false when the user cancels.
  // `path` is the native path of the chosen file.
  virtual bool AskSheetPath(CString& path) = 0;
  // Starts or stops the import progress timer on the main frame.
  virtual void SetProgressTimer(bool running) = 0;
  virtual void ShowWaitMessage(const CString& text) = 0;
  virtual void CloseWaitDialog() = 0;
  virtual void ClearImporting() = 0;
  // The encoded order text for the main frame (empty: none).
  virtual void SetImportResult(const CString& text) = 0;
  // WM_IMPORT_DONE to the main frame; returns once the frame has handled it.
  virtual void SendImportDone() = 0;
  // A line of the application log (code page 936).
  virtual void LogText(const CString& text) = 0;
  // An import that ends without orders: pane 2 of the status bar says so
  // (no earlier "运单导入完毕！" stays), and a message box tells the user
  // why (code page 936; none when `message` is empty). Returns once the box
  // is closed.
  virtual void ShowImportFailed(const CString& message) = 0;
  // Whether the program wants the import to end now (it is exiting or
  // switching accounts); asked between steps of the read.
  virtual bool StopRequested() { return false; }
};

// The message box text for an import that gave no orders (code page 936);
// empty when the program stopped it.
CString ImportFailureMessage(sheet::ReadFailure failure);
// Pane 2 of the status bar after such an import.
inline constexpr char kImportFailedPaneText[] = "运单导入失败！";

// The open-file dialog's filter.
inline constexpr char kOrderSheetFilter[] = "Data Files (*.xls)| *.xls||";

// Runs one import on the calling (worker) thread; ends with 0.
int ImportOrderThreadProc(CImportHost& host);
