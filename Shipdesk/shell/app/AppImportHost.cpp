#include "AppImportHost.h"

#include "AppIds.h"
#include "AppLogger.h"
#include "FVGroupApp.h"
#include "Logger.h"
#include "MainFrame.h"
#include "OrderImport.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WorkerThreads.h"

namespace {

// Every call from the worker that touches the frame runs on the GUI thread,
// where the frame may be asked whether it still exists.
class CAppImportHost : public CImportHost {
 public:
  bool AskSheetPath(CString& path) override {
    return platform::gui::GetOpenFileNameForWorker({kOrderSheetFilter}, path);
  }
  void SetProgressTimer(bool running) override {
    platform::gui::RunOnGuiThread([running] {
      CMainFrame* frame = theApp.GetMainFrame();
      if (!frame || frame->IsDestroyed()) return;
      if (running) {
        frame->SetTimer(TIMER_IMPORT_PROGRESS, kImportProgressPeriodMs);
      } else {
        frame->KillTimer(TIMER_IMPORT_PROGRESS);
      }
    });
  }
  void ShowWaitMessage(const CString& text) override { theApp.ShowWaitMessage(text); }
  void CloseWaitDialog() override {
    if (theApp.m_dlgWait.GetSafeHwnd()) theApp.m_dlgWait.PostMessage(platform::gui::WM_CLOSE);
  }
  void ClearImporting() override { theApp.m_bImporting = 0; }
  void SetImportResult(const CString& text) override { theApp.m_strImportResult = text; }
  void SendImportDone() override {
    platform::gui::RunOnGuiThread([] {
      CMainFrame* frame = theApp.GetMainFrame();
      if (frame && !frame->IsDestroyed()) platform::gui::SendMessage(frame, WM_IMPORT_DONE);
    });
  }
  void LogText(const CString& text) override {
    if (g_pAppLogger) g_pAppLogger->WriteLine(4, text);
  }
  void ShowImportFailed(const CString& message) override {
    platform::gui::RunOnGuiThread([&message] {
      CMainFrame* frame = theApp.GetMainFrame();
      if (!frame || frame->IsDestroyed()) return;  // exiting or switching: nobody to tell
      frame->SetPaneText(kImportPane, QString::fromUtf8(kImportFailedPaneText));
      if (!message.empty()) platform::gui::AfxMessageBox(message, platform::gui::MB_OK);
    });
  }
  // Exit and an account switch both end in ShutDownWorkers, which marks
  // shutdown before it waits for the workers.
  bool StopRequested() override { return platform::gui::ShuttingDown(); }

 private:
  static constexpr int kImportPane = 2;
};

}  // namespace

CImportHost& AppImportHost() {
  static CAppImportHost host;
  return host;
}

void StartImportOrderThread() {
  if (!platform::gui::StartWorker([] { ImportOrderThreadProc(AppImportHost()); })) theApp.m_bImporting = 0;
}
