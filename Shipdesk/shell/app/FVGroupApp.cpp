#include "FVGroupApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "AboutDlg.h"
#include "AppBridgeHost.h"
#include "BridgeHost.h"
#include "AppLog.h"
#include "ChildFrame.h"
#include "DocTemplate.h"
#include "FVGroupDoc.h"
#include "FVGroupView.h"
#include "Fetchkit.h"
#include "LoginDlg.h"
#include "NewsComponent.h"
#include "MainFrame.h"
#include "OptionCtrl.h"
#include "Resources.h"
#include "SessionKeepAlive.h"
#include "StringTable.h"
#include "TempCleanup.h"
#include "TextUtils.h"
#include "UpdateCheckSeam.h"
#include "UpdateChecker.h"
#include "WebModule.h"
#include "platform/CodePage.h"
#include "platform/FileAttributes.h"
#include "platform/NamedMutex.h"
#include "platform/PrivateFolder.h"
#include "platform/WindowsPath.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/EndSignals.h"
#include "platform/gui/LastInput.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/SingleInstance.h"
#include "platform/gui/StandardTexts.h"
#include "platform/gui/WindowMessage.h"
#include "platform/gui/WorkerThreads.h"

CFVGroupApp theApp;

namespace {

constexpr int kDocTemplateResource = 130;
constexpr UINT kMainFrameResource = 128;
constexpr char kLogFolder[] = ".\\log\\";
// The log before the sign-in: "FVGroup_" and the date, a name no user's log
// ("FVGroup_" user "_" date) can have.
constexpr char kStartUpLogStem[] = "FVGroup";
constexpr char kUserDataFolder[] = ".\\userdata\\";
constexpr char kPrintLogFolder[] = ".\\printLog";
constexpr char kStartBanner[] =
    "=================================  SYSTEM START  =================================";

// Browser-emulation values, in the order they are written.
constexpr struct {
  const char* feature;
  DWORD value;
} kBrowserFeatures[] = {
    {"FEATURE_BROWSER_EMULATION", 8000},  {"FEATURE_BLOCK_LMZ_SCRIPT", 0},  {"FEATURE_GPU_RENDERING", 1},
    {"FEATURE_SCRIPTURL_MITIGATION", 1},  {"FEATURE_FEEDS", 1},             {"FEATURE_TABBED_BROWSING", 1},
    {"FEATURE_NATIVE_DOCUMENT_MODE", 13880},
};

// The program's version, "%d.%d.%d.%d" of its four parts (the project's
// version from the build).
CString ProgramVersion() {
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", SHIPDESK_VERSION_MAJOR, SHIPDESK_VERSION_MINOR,
                SHIPDESK_VERSION_PATCH, SHIPDESK_VERSION_TWEAK);
  return text;
}

// Without its trailing separator, the name the hidden list knows it by.
std::string FolderPath(const CString& windowsPath) {
  std::string path = platform::NativePath(windowsPath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void CreateFolder(const CString& windowsPath) {
  if (windowsPath.empty()) return;
  std::error_code ignored;  // a folder that cannot be made is not reported
  std::filesystem::create_directory(FolderPath(windowsPath), ignored);
}

// The program's own folders are made private, or narrowed to private when
// an earlier run left them open: the logs (the login reply), messages and
// print logs inside are the user's only. One that cannot be made, or that
// is a link or another user's, is not reported. (The download and update
// folders may be the user's own choice and keep their rights.)
void CreateOwnFolder(const CString& windowsPath) {
  CreateFolder(windowsPath);
  platform::NarrowToOwner(FolderPath(windowsPath));
}

// The instance channel of a program that has run its exit: open until the
// process has really ended, which the system tells a waiting start by
// closing it. Never freed.
platform::gui::InstanceListener* g_heldToTheEnd = nullptr;

// Loggers of exits that let workers go. Never freed, nor is the list: it
// outlives the static destructors, so the loggers stay reachable to the end.
std::vector<CLogger*>& KeptLoggers() {
  static auto* kept = new std::vector<CLogger*>;
  return *kept;
}

// Nothing of the program stays on screen while it ends.
void HideTopLevelWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->hide();
  }
}

void AddHiddenAttribute(const CString& windowsPath) {
  if (windowsPath.empty()) return;
  const std::string path = FolderPath(windowsPath);
  platform::SetFileAttributes(path, platform::GetFileAttributes(path) | platform::kAttributeHidden);
}

}  // namespace

BOOL FindRunningInstanceProc(QWidget* window, QWidget** pFound) {
  if (window->property(kProductTitle).toInt() != SINGLE_INSTANCE_MARK) return TRUE;
  *pFound = window;
  return FALSE;
}

CFVGroupApp::CFVGroupApp() = default;

CFVGroupApp::~CFVGroupApp() = default;

int CFVGroupApp::Run() {
  // A signal taken before the loop runs (while the frame was being made)
  // ends the program without it.
  if (InitInstance() && !m_bEndRequested) {
    m_bRunning = true;
    QCoreApplication::exec();
    m_bRunning = false;
  }
  const int code = ExitInstance();
  g_heldToTheEnd = m_instanceListener.release();
  if (m_nWorkersLeft > 0) {
    // Workers still running would meet the program's destructors: the
    // process ends without them. Every file it keeps is written by now.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

BOOL CFVGroupApp::InitInstance() {
  platform::gui::AllowWorkers();
  CFetchkit::SetShuttingDown(false);
  m_nWorkersLeft = 0;
  m_bEndRequested = false;
  // A desktop's request to end takes the way 退出 takes, from the start on.
  platform::gui::CatchEndSignals([this](int signal) { OnEndSignal(signal); });
  platform::gui::UseDialogFacesEverywhere();
  // Every box from the first one on carries the title and Chinese buttons.
  platform::gui::InstallChineseTranslations();
  platform::gui::SetApplicationTitle(LoadStringResource(AFX_IDS_APP_TITLE));
  // 1. An update worker holds the update mutex while it replaces the program.
  if (platform::NamedMutexExists(kUpdateMutexName)) {
    platform::gui::AfxMessageBox(platform::Utf8ToAnsiText("客户程序正在更新！"), platform::gui::MB_OK);
    return FALSE;
  }
  // 2. A running instance brings its marked window forward; this one ends.
  // An instance that is ending is waited for; this one starts after it.
  const CString mark = LoadStringResource(IDS_PRODUCT_TITLE);
  m_instanceListener.reset();  // of an earlier run in this process (tests)
  if (platform::gui::AskRunningInstanceToShow(mark)) return FALSE;
  m_instanceListener = std::make_unique<platform::gui::InstanceListener>();
  // Another start that got in first keeps the channel: this one is second.
  if (!m_instanceListener->Listen(mark, [this] { return ShowMarkedWindow(); }) &&
      platform::gui::AskRunningInstanceToShow(mark)) {
    return FALSE;
  }
  qApp->setQuitOnLastWindowClosed(false);  // the frame lives on in the tray
  platform::gui::StartInputWatch();
  update::SetWaitDialog(&m_dlgWait);  // what an update check without a window shows
  // The server menu's check-version command: the update check without a window.
  SetVersionCheckCommand(update::StartVersionCheckCommand);

  // 3. The logger, with a file of its own until the login is through, so
  // what happens before (an update refused, a failed sign-in) is kept.
  g_pAppLogger = new (std::nothrow) CLogger;
  StartStartUpLog();
  // 5-7.
  SetUpSettings();
  SetUpBrowserEmulation();
  CreateFolders();
  // The browser engine loads and starts while the login dialog is up.
  PreloadWebModule();
  // 8.
  if (!Login(TRUE)) return FALSE;
  // 9.
  platform::gui::StartWorker([] { TempCleanupThreadProc(nullptr); });
  // 10.
  StartLogFile();
  // 11-12. The document template: a tab is a document, a child frame and a view.
  // Pages reach the application's state through the bridge host.
  SetBridgeHost(&AppBridgeHost());
  m_pDocManager = std::make_unique<CDocManager>();
  m_pDocManager->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
      kDocTemplateResource, [] { return new CFVGroupDoc; }, [] { return CFVGroupView::Create(); }));
  // 13-14.
  auto* frame = new (std::nothrow) CMainFrame;
  if (!frame || !frame->LoadFrame(kMainFrameResource)) {
    delete frame;
    return FALSE;
  }
  frame->setProperty(kProductTitle, SINGLE_INSTANCE_MARK);
  m_pMainWnd = frame;
  platform::gui::AfxSetMainWnd(frame);
  // 15. The first tab, which goes to the portal's home page.
  g_bFirstView = 1;
  if (!m_pDocManager->OnFileNew()) return FALSE;
  // 16.
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  // 17.
  StartNewsComponent(frame);
  return TRUE;
}

void CFVGroupApp::SetUpSettings() {
  COptionCtrl options;
  options.LoadOptionFile();
  const std::string program = QCoreApplication::applicationFilePath().toStdString().substr(0, 260);
  options.SetLocalVersionInfo(ProgramVersion().c_str());
  options.SetPathInfo(program.c_str());
}

void CFVGroupApp::SetUpBrowserEmulation() {
  const CString appName = COptionCtrl::GetOptionData().GetAppName();
  for (const auto& feature : kBrowserFeatures) SetIEFeature(feature.feature, appName.c_str(), feature.value);
}

void CFVGroupApp::CreateFolders() {
  const COptionData& options = COptionCtrl::GetOptionData();
  const CString update = options.GetUpdatePath();
  const CString download = options.GetDownloadPath();
  CreateOwnFolder(kLogFolder);
  CreateFolder(update);
  CreateFolder(download);
  CreateOwnFolder(kUserDataFolder);
  CreateOwnFolder(kPrintLogFolder);
  // The print-log folder stays visible.
  for (const CString& folder : {download, update, CString(kLogFolder), CString(kUserDataFolder)}) {
    AddHiddenAttribute(folder);
  }
}

void CFVGroupApp::StartStartUpLog() {
  if (!g_pAppLogger) return;
  CreateOwnFolder(kLogFolder);
  g_pAppLogger->SetDir(kLogFolder);
  g_pAppLogger->SetLevel(8);
  g_pAppLogger->SetName(kStartUpLogStem, 0);
  g_pAppLogger->LogLevel(15, "%s", kStartBanner);
}

void CFVGroupApp::StartLogFile() {
  if (!g_pAppLogger) return;
  const CString userLog = "FVGroup_" + COptionCtrl::GetOptionData().GetUserNameA();
  // The start-up log says where the run goes on.
  g_pAppLogger->WriteLine(4, platform::Utf8ToAnsiText("登录成功，日志转到：") + userLog);
  g_pAppLogger->SetDir(kLogFolder);
  g_pAppLogger->SetLevel(8);
  g_pAppLogger->SetName(userLog, 0);
  g_pAppLogger->LogLevel(15, "%s", kStartBanner);
  LogAppText("开始获取菜单");
}

BOOL CFVGroupApp::Login(BOOL bFirst) {
  const CString user = COptionCtrl::GetOptionData().GetUserNameA();
  CMainFrame* frame = m_pMainWnd.data();
  NewsWindowsHidden newsHidden;
  if (frame) {
    newsHidden = HideNewsWindows(frame);
    // Locked: no timers (so the idle lock is not entered again), no tray
    // icon, no frame to see.
    frame->KillTimer(TIMER_IDLE_LOCK);
    frame->KillTimer(TIMER_SESSION_REFRESH);
    frame->m_trayIcon.RemoveIcon();
    frame->ShowWindow(SW_MINIMIZE);
    frame->ShowWindow(SW_HIDE);
  }
  CLoginDlg dialog(bFirst, user);
  if (m_loginHook) {
    QTimer::singleShot(0, &dialog, [this, &dialog] {
      if (m_loginHook) m_loginHook(dialog);
    });
  }
  const int answer = dialog.DoModal();
  // An end signal ends the dialog's loop even while its update worker uses
  // it; the worker, whose transfer is stopped, lets go of it at once.
  while (dialog.IsUpdateWorkerRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (answer != platform::gui::IDOK || m_bEndRequested) {
    if (!m_bEndRequested) LogAppText("用户按了取消按钮");
    if (!bFirst && m_pMainWnd) m_pMainWnd->DestroyWindow();
    return FALSE;
  }
  COptionCtrl().SetUserInfo(dialog.GetUserName().c_str(), dialog.GetSessionId().c_str(),
                            dialog.GetUserCId().c_str(), dialog.GetAccountId().c_str());
  if (!bFirst && m_pMainWnd) {
    frame = m_pMainWnd.data();
    frame->m_trayIcon.AddIcon();
    frame->setEnabled(true);
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    frame->SetTimer(TIMER_IDLE_LOCK, kIdleLockPeriodMs);
    frame->SetTimer(TIMER_SESSION_REFRESH, kSessionRefreshPeriodMs);
    RestoreNewsWindows(frame, newsHidden);
  }
  return TRUE;
}

bool CFVGroupApp::ShowMarkedWindow() {
  // Dialogs first: while the program is locked the unlock dialog answers,
  // never the hidden frame behind it.
  QWidget* found = nullptr;
  QWidget* dialog = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QWidget* marked = nullptr;
    if (window == m_pMainWnd.data() && m_pMainWnd->IsDestroyed()) continue;
    if (FindRunningInstanceProc(window, &marked)) continue;
    if (window->isVisible() && window != m_pMainWnd.data()) dialog = marked;
    if (!found) found = marked;
  }
  if (dialog) found = dialog;
  if (!found) return false;
  if (found->isMinimized() || !found->isVisible()) {
    if (auto* target = dynamic_cast<platform::gui::MessageTarget*>(found); target && found == m_pMainWnd.data()) {
      platform::gui::SendMessage(target, WM_SHOWWINDOW, TRUE, SW_PARENTOPENING);
    } else {
      found->setWindowState(found->windowState() & ~Qt::WindowMinimized);
      found->show();
    }
  }
  found->raise();
  found->activateWindow();
  if (m_instanceShownHook) m_instanceShownHook(found);
  return true;
}

void CFVGroupApp::OnMainFrameDestroyed(CMainFrame* frame) {
  if (frame != m_pMainWnd.data()) return;
  platform::gui::AfxSetMainWnd(nullptr);
  // From here a new start (an account switch too) waits until this process
  // has ended, then is a first instance again.
  if (m_instanceListener) m_instanceListener->SetEnding();
  // Ends the message loop. Qt remembers the request in every later modal
  // loop until the next exec, so it is made only while the loop runs.
  if (m_bRunning) QCoreApplication::exit(0);
}

void CFVGroupApp::OnEndSignal(int signal) {
  if (m_bEndRequested) return;
  m_bEndRequested = true;
  if (g_pAppLogger) {
    g_pAppLogger->WriteLine(4, platform::Utf8ToAnsiText("收到结束信号 ") + platform::gui::EndSignalName(signal) +
                                   platform::Utf8ToAnsiText("，程序退出"));
  }
  // No window waits on the network from here: every transfer ends within
  // 100 ms, and none starts.
  CFetchkit::SetShuttingDown(true);
  CMainFrame* frame = m_pMainWnd.data();
  if (frame && !frame->IsDestroyed()) {
    // 文件 > 退出: the frame goes and the message loop ends, and any
    // dialog's loop with it.
    frame->OnCommand(ID_APP_QUIT);
  }
  // Before the main loop (the login dialog, a box): every loop ends now, and
  // every one opened later returns at once.
  if (!m_bRunning) QCoreApplication::exit(0);
}

void CFVGroupApp::StartProgram(const CString& path) { QProcess::startDetached(QString::fromStdString(path), {}); }

void CFVGroupApp::OnAppAbout() {
  CAboutDlg dialog(m_pMainWnd.data());
  dialog.DoModal();
}

CMainFrame* CFVGroupApp::GetMainFrame() const { return m_pMainWnd.data(); }

void CFVGroupApp::OnFileNew() {
  if (m_pDocManager) m_pDocManager->OnFileNew();
}

void CFVGroupApp::ShowWaitMessage(const CString& text) {
  ::ShowWaitMessage(m_dlgWait, text);
  if (m_waitShownHook) m_waitShownHook(text);
}

int CFVGroupApp::ExitInstance() {
  if (m_instanceListener) m_instanceListener->SetEnding();
  // Every transfer under way ends within 100 ms, and none starts.
  CFetchkit::SetShuttingDown(true);
  HideTopLevelWindows();
  // A wait window left open would animate on into the program's teardown.
  m_dlgWait.DestroyWindow();
  // Workers may still send to the frame or log: they end first, or, still
  // held by a helper program, a file or a lock at the bound, are let go.
  m_nWorkersLeft = platform::gui::ShutDownWorkers(kWorkerWaitAtExit);
  // The message component closes its database; its windows go with it,
  // whatever the frame does next.
  StopNewsComponent();
  // The frame, its tabs and then the documents go before the logger.
  if (m_pMainWnd) {
    if (!m_pMainWnd->IsDestroyed()) m_pMainWnd->DestroyWindow();
    delete m_pMainWnd.data();
  }
  m_pDocManager.reset();
  SetBridgeHost(nullptr);
  // A keep-alive whose request is still out was not waited for either.
  m_nWorkersLeft += CSessionKeepAlive::WorkersLeft();
  if (g_pAppLogger) {
    if (m_nWorkersLeft > 0) {
      g_pAppLogger->Log(platform::Utf8ToAnsiText("退出时未等待结束的后台任务：%d").c_str(), m_nWorkersLeft);
    }
    LogAppText("客户端程序退出！");
    // A worker let go may be amid a line: its logger stays, unused, until
    // the process ends.
    if (m_nWorkersLeft == 0) {
      delete g_pAppLogger;
    } else {
      KeptLoggers().push_back(g_pAppLogger);
    }
    g_pAppLogger = nullptr;
  }
  COptionCtrl().SetNotFirstRun();
  // The message component is released here once it is part of the client.
  return 0;
}
