#include "AppBridgeHost.h"

#include "AppImportHost.h"
#include "AppLogger.h"
#include "AppPrintJobHost.h"
#include "FVGroupApp.h"
#include "Logger.h"
#include "PrintDirectJob.h"
#include "PrintOrderJob.h"
#include "platform/gui/WindowMessage.h"
#include "platform/gui/WorkerThreads.h"

namespace {

constexpr int kErrorLevel = 1;

void LogMissing(const char* what) {
  if (g_pAppLogger) g_pAppLogger->WriteLine(kErrorLevel, what);
}

class CAppBridgeHost : public CBridgeHost {
 public:
  CPrintQueue& PrintQueue() override { return theApp.m_arrPrintQueue; }
  void StartPrintOrderThread(size_t job) override {
    // The label worker gets the job by value now, while the index surely
    // names it, and prints the jobs in the order they come here.
    ORDER_PRINT_INFO info;
    {
      const std::lock_guard queueLock(g_printQueueLock);
      if (job >= theApp.m_arrPrintQueue.size()) return;
      info = theApp.m_arrPrintQueue[job];
    }
    if (!QueuePrintOrderJob(std::move(info), AppPrintJobHost())) {
      LogMissing("label print worker not started (the program is ending): job dropped");
    }
  }
  bool IsImporting() const override { return theApp.m_bImporting != 0; }
  void SetImporting() override { theApp.m_bImporting = 1; }
  void StartImportOrderThread() override { ::StartImportOrderThread(); }
  void ShowWaitMessage(const CString& text) override { theApp.ShowWaitMessage(text); }
  void HideWaitDialog() override {
    if (theApp.m_dlgWait.GetSafeHwnd()) theApp.m_dlgWait.PostMessage(platform::gui::WM_CLOSE);
  }
  void StartPrintDirectThread(PRINT_DIRECT_INFO* info) override {
    if (!platform::gui::StartWorker([info] { PrintDirectThreadProc(info); })) {
      LogMissing("direct print worker not started (the program is ending): request dropped");
      FreePrintDirectInfo(info);
    }
  }
  int CheckPrintService() override { return ::CheckPrintService(); }
  void WriteProgramLog(int level, const CString& text) override {
    if (g_pAppLogger) g_pAppLogger->WriteLine(level, text);
  }
};

}  // namespace

CBridgeHost& AppBridgeHost() {
  static CAppBridgeHost host;
  return host;
}
