#pragma once
// CFVGroupApp: the program's application object, the one `theApp`.
// InitInstance brings the client up in its fixed order (update lock, single
// instance, logger, settings, browser emulation, folders, login, temporary
// file cleanup, log file, document template, main frame); ExitInstance takes
// it down after every start, early stops included. It runs the login at
// start-up and for every unlock, and holds the state that workers and the
// page script bridge share.

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "PrintJobs.h"
#include "WaitDialog.h"
#include "platform/WinTypes.h"

class CDocManager;
class CLoginDlg;
class CMainFrame;
class QWidget;

namespace platform::gui {
class InstanceListener;
}

class CFVGroupApp {
 public:
  CFVGroupApp();
  virtual ~CFVGroupApp();
  CFVGroupApp(const CFVGroupApp&) = delete;
  CFVGroupApp& operator=(const CFVGroupApp&) = delete;

  // TRUE when the main frame is up; FALSE for every early stop.
  virtual BOOL InitInstance();
  // The exit code. Ends within a bounded time whatever is in flight:
  // transfers are stopped, workers waited for at most kWorkerWaitAtExit.
  virtual int ExitInstance();
  // The framework around both: InitInstance, the message loop while the
  // main frame lives, then ExitInstance in every case. Needs the
  // QApplication. When workers were let go at the exit, the process ends
  // here without returning.
  int Run();

  // Longest the exit waits for its workers once their transfers are
  // stopped; those still running then end with the process.
  static constexpr std::chrono::milliseconds kWorkerWaitAtExit{1000};
  // Workers the last exit let go (0 when everything ended in time).
  int GetWorkersLeftAtExit() const { return m_nWorkersLeft; }

  // TRUE after a successful login, FALSE when the dialog was cancelled
  // (which, for an unlock, ends the program). bFirst: start-up or unlock.
  BOOL Login(BOOL bFirst);
  void OnAppAbout();
  // The new-file command: a new tab.
  void OnFileNew();
  // Shows the one wait dialog from any thread; returns once it has a window.
  void ShowWaitMessage(const CString& text);

  // The frame reports its end: the message loop ends and a second start no
  // longer finds this instance.
  void OnMainFrameDestroyed(CMainFrame* frame);
  // SIGTERM, SIGINT or SIGHUP (on the GUI thread): the program ends as
  // 退出 ends it, without a question, from whatever it shows. A signal
  // during the end changes nothing.
  void OnEndSignal(int signal);
  // True once an end signal was taken.
  bool EndRequested() const { return m_bEndRequested; }
  // Starts the program again (WinExec of its full path).
  void StartProgram(const CString& path);

  CMainFrame* GetMainFrame() const;
  CDocManager* GetDocManager() const { return m_pDocManager.get(); }

  // Demo and test hook: runs with every login dialog once it is shown (for
  // example filling in an account and pressing OK). Empty: none.
  using LoginDialogHook = std::function<void(CLoginDlg& dialog)>;
  void SetLoginDialogHook(LoginDialogHook hook) { m_loginHook = std::move(hook); }

  // Demo and test hook: told which window a second start brought forward.
  using InstanceShownHook = std::function<void(QWidget* window)>;
  void SetInstanceShownHook(InstanceShownHook hook) { m_instanceShownHook = std::move(hook); }

  // Demo and test hook: told (on the calling thread) each time
  // ShowWaitMessage has shown the wait dialog. Set before the program runs.
  using WaitShownHook = std::function<void(const CString& text)>;
  void SetWaitShownHook(WaitShownHook hook) { m_waitShownHook = std::move(hook); }

  // Shared with workers and the page script bridge.
  std::atomic<int> m_bImporting{0};  // set on the GUI thread, cleared by the import worker
  CPrintQueue m_arrPrintQueue;  // under g_printQueueLock
  CString m_strImportResult;
  CWaitDialog m_dlgWait;
  CString m_strMenuXml;  // the server menu; nothing sets it

 private:
  void SetUpSettings();
  void SetUpBrowserEmulation();
  void CreateFolders();
  // The log from the start to the sign-in, a file of its own in the log folder.
  void StartStartUpLog();
  void StartLogFile();
  // A second start asks for the marked window: the unlock or login dialog
  // when one is up, else the main frame. True when one was found.
  bool ShowMarkedWindow();

  QPointer<CMainFrame> m_pMainWnd;
  std::unique_ptr<CDocManager> m_pDocManager;
  std::unique_ptr<platform::gui::InstanceListener> m_instanceListener;
  bool m_bRunning = false;  // the message loop of Run runs
  bool m_bEndRequested = false;  // an end signal was taken
  int m_nWorkersLeft = 0;
  LoginDialogHook m_loginHook;
  InstanceShownHook m_instanceShownHook;
  WaitShownHook m_waitShownHook;
};

extern CFVGroupApp theApp;

// The window enumeration's test for the single-instance mark: TRUE to go on,
// FALSE (and *pFound set) for a marked window.
BOOL FindRunningInstanceProc(QWidget* window, QWidget** pFound);
