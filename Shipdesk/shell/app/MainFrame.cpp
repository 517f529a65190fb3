#include "MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>

#include "AppLog.h"
#include "AppBridgeHost.h"
#include "BridgeMembers.h"
#include "ChildFrame.h"
#include "FVGroupApp.h"
#include "FVGroupView.h"
#include "FrameMenus.h"
#include "Md5.h"
#include "NewsComponent.h"
#include "OptionCtrl.h"
#include "OptionDialog.h"
#include "PrintJobs.h"
#include "PrintResultSeam.h"
#include "Resources.h"
#include "TabCaption.h"
#include "UrlEncode.h"
#include "platform/CodePage.h"
#include "platform/gui/LastInput.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/MenuResource.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/MessageIds.h"
#include "platform/gui/NotifyIcon.h"
#include "platform/gui/QtText.h"
#include "platform/gui/WindowManager.h"

using platform::Utf8ToAnsiText;
using platform::gui::AnsiToQString;
using platform::gui::LPARAM;
using platform::gui::LRESULT;
using platform::gui::QStringToAnsi;
using platform::gui::UINT_PTR;
using platform::gui::WPARAM;

namespace {

constexpr int kStatusIconBitmap = 317;
constexpr int kProgressPane = 2;
constexpr int kProgressPaneWidth = 150;
constexpr int kIconPaneWidth = 21;
constexpr int kWelcomePaneMargin = 310;
constexpr unsigned kIdleMinuteMs = 60000;

// The status icon, magenta transparent; the program icon where the bitmap
// resource is missing.
QPixmap StatusIcon() {
  QPixmap bitmap = LoadBitmap(kStatusIconBitmap);
  if (bitmap.isNull()) return LoadIcon(IDR_MAINFRAME).pixmap(16, 16);
  bitmap.setMask(bitmap.createMaskFromColor(QColor(255, 0, 255)));
  return bitmap;
}

UINT CommandOf(const QAction* action) { return action ? action->data().toUInt() : 0; }

}  // namespace

CMainFrame::CMainFrame() : m_timers(this) {}

CMainFrame::~CMainFrame() {
  m_stopIconDownload->store(true);
  if (platform::gui::AfxGetMainWnd() == this) platform::gui::AfxSetMainWnd(nullptr);
}

BOOL CMainFrame::LoadFrame(UINT) { return OnCreate() == -1 ? FALSE : TRUE; }

int CMainFrame::OnCreate() {
  // The caption stays the plain title: the document name is never added.
  setWindowTitle(AnsiToQString(LoadStringResource(IDS_PRODUCT_TITLE)));
  RegisterFrameMenus();
  CreateTabs();
  CreateMenuBar();
  LogAppText("OnCreate LoadXmlMenu start");
  LoadXmlMenu();
  LogAppText("OnCreate LoadXmlMenu over");
  LoadXmlToolBar();
  LogAppText("OnCreate LoadXmlToolBar over");
  if (!CreateStatusBar()) return -1;

  m_hIcon = LoadIcon(IDR_MAINFRAME);
  setWindowIcon(m_hIcon);
  const CString user = COptionCtrl::GetOptionData().GetUserNameA();
  const CString tip = LoadStringResource(IDS_PRODUCT_TITLE) + Utf8ToAnsiText(" \r\n当前用户：") + user;
  m_trayIcon.Create(this, tip, m_hIcon);
  m_trayIcon.AddIcon();
  CreateNewsDialog();

  // Ctrl+L locks from any window of the program (no portable global hot key).
  auto* lock = new QShortcut(LockKey(), this);
  lock->setContext(Qt::ApplicationShortcut);
  connect(lock, &QShortcut::activated, this, [this] { OnCommand(ID_APP_LOCK); });

  SetTimer(TIMER_SESSION_REFRESH, kSessionRefreshPeriodMs);
  SetTimer(TIMER_IDLE_LOCK, kIdleLockPeriodMs);
  LogAppText("OnCreate 离开！");
  return 0;
}

QKeySequence CMainFrame::LockKey() { return QKeySequence(Qt::CTRL | Qt::Key_L); }

void CMainFrame::CreateTabs() {
  m_tabs = new QTabWidget(this);
  m_tabs->setDocumentMode(true);
  m_tabs->setTabsClosable(true);
  m_tabs->setElideMode(Qt::ElideRight);
  m_tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_tabs, &QTabWidget::currentChanged, this, [this] { ShowActiveTabCloseButton(); });
  connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) { OnTabCloseRequested(index); });
  connect(m_tabs->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    OnShowMDITabContextMenu(m_tabs->tabBar()->mapToGlobal(point), 0, FALSE);
  });
  setCentralWidget(m_tabs);
}

void CMainFrame::CreateMenuBar() {
  std::unique_ptr<QMenu> menu = platform::gui::LoadMenu(IDR_MAINFRAME_MENU);
  for (QAction* item : menu->actions()) {
    QMenu* popup = item->menu();
    if (!popup) continue;
    popup->setParent(menuBar(), popup->windowFlags());
    menuBar()->addMenu(popup);
    connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenuStates(popup); });
    connect(popup, &QMenu::triggered, this, [this](QAction* action) {
      // Server items carry their own connection (they may sit on the toolbar too).
      if (!m_menuActions.count(CommandOf(action))) OnCommand(CommandOf(action));
    });
  }
}

BOOL CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  if (!bar) return FALSE;
  m_bmpStatusIcon = StatusIcon();
  m_paneIcon = new QLabel(bar);
  m_paneIcon->setPixmap(m_bmpStatusIcon);
  m_paneIcon->setFixedWidth(kIconPaneWidth);
  m_paneIcon->setToolTip(QStringLiteral("This is a tooltip"));
  m_paneWelcome = new QLabel(bar);
  m_paneWelcome->setMinimumWidth(std::max(0, width() - kWelcomePaneMargin));
  m_paneProgress = new QLabel(QStringLiteral("  "), bar);
  m_paneProgress->setFixedWidth(kProgressPaneWidth);
  bar->addWidget(m_paneIcon);
  bar->addWidget(m_paneWelcome, 1);
  bar->addPermanentWidget(m_paneProgress);
  const CString welcome = COptionCtrl::GetOptionData().GetUserNameA() + Utf8ToAnsiText("，您好！欢迎使用") +
                          LoadStringResource(AFX_IDS_APP_TITLE) + Utf8ToAnsiText("。");
  m_paneWelcome->setText(AnsiToQString(welcome));
  return TRUE;
}

QString CMainFrame::GetPaneText(int index) const {
  const QLabel* panes[] = {m_paneIcon, m_paneWelcome, m_paneProgress};
  return index >= 0 && index < 3 && panes[index] ? panes[index]->text() : QString();
}

void CMainFrame::SetPaneText(int index, const QString& text) {
  QLabel* panes[] = {m_paneIcon, m_paneWelcome, m_paneProgress};
  if (index < 0 || index >= 3 || !panes[index]) return;
  panes[index]->setText(text);
  panes[index]->repaint();
}

UINT_PTR CMainFrame::SetTimer(UINT_PTR nIDEvent, UINT nElapse) { return m_timers.SetTimer(nIDEvent, nElapse); }

BOOL CMainFrame::KillTimer(UINT_PTR nIDEvent) { return m_timers.KillTimer(nIDEvent); }

void CMainFrame::ShowWindow(int nCmdShow) {
  switch (nCmdShow) {
    case SW_HIDE: hide(); break;
    case SW_SHOWMAXIMIZED:
      // Back from the tray: a frame hidden while minimised would otherwise
      // be mapped minimised again.
      platform::gui::ForgetWindowManagerState(this);
      if (QScreen* shown = screen()) {
        const QRect area = shown->availableGeometry();
        if (!platform::gui::WindowManagerRunning()) {
          // Without a window manager (a bare X server) nobody maximises on
          // request: fill the screen's work area first.
          setGeometry(area);
        } else if (!windowHandle()) {
          // "Restore down" returns to the first geometry: a normal window
          // inside the work area, its title bar on the screen.
          setGeometry(area.adjusted(area.width() / 10, area.height() / 10, -area.width() / 10, -area.height() / 10));
        }
      }
      showMaximized();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: showMinimized(); break;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_RESTORE:
      // A frame hidden in the tray was maximised when it went; the window
      // manager no longer says so, so it is shown maximised again.
      if (!isVisible()) {
        ShowWindow(SW_SHOWMAXIMIZED);
        break;
      }
      // Restoring a minimised window brings back its earlier state
      // (maximised stays maximised), as Windows restores it.
      setWindowState(windowState() & ~Qt::WindowMinimized);
      show();
      break;
    default: show(); break;
  }
}

void CMainFrame::ShowMaximizedInFront() {
  ShowWindow(SW_SHOWMAXIMIZED);
  raise();
  activateWindow();
  setFocus();
}

LRESULT CMainFrame::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case platform::gui::WM_TIMER: OnTimer(wParam); return 0;
    case platform::gui::WM_COMMAND: OnCommand(static_cast<UINT>(wParam & 0xFFFF)); return 0;
    case platform::gui::WM_CLOSE: OnClose(); return 0;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;
    case WM_TRAY_NOTIFY: return OnTrayNotification(wParam, lParam);
    case WM_NEW_BROWSER_WINDOW: return OnNewBrowserWindow(wParam, lParam);
    case WM_SHOW_MESSAGE: return OnShowMessage(wParam, lParam);
    case WM_NEWS_REPLIES: HandOverKeptNews(); return 0;
    default: return DefWindowProc(message, wParam, lParam);
  }
}

LRESULT CMainFrame::DefWindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINT_RESULT) {
    OnPrintResult(reinterpret_cast<const char*>(wParam), reinterpret_cast<const char*>(lParam));
  } else if (message == WM_IMPORT_DONE) {
    OnImportDone();
  }
  return 0;
}

void CMainFrame::OnPrintResult(const char* orderIds, const char* result) {
  const CString ids = orderIds ? orderIds : "";
  const CString text = result ? result : "";
  const CString flag = text == Utf8ToAnsiText("成功！") ? "TRUE" : "FALSE";
  if (CFVGroupView* view = GetActiveView()) CallPageFunction(view, "print_complete", {ids, text, flag});
}

// The worker's hand-over (it waits meanwhile): the encoded orders go to the
// order-import page as the form field "data", in the tab "运单导入".
void CMainFrame::OnImportDone() {
  const CString& result = theApp.m_strImportResult;
  if (!result.empty()) {
    const CString validation = CURLEncode().Encode(CMd5(result).ToString().c_str());
    const COptionData& options = COptionCtrl::GetOptionData();
    const CString url = options.GetMailImportUrl() + "?sid=" + options.GetSessionId() +
                        "&version=1.0&type=json&validation=" + validation;
    OpenUrlInTab(url, Utf8ToAnsiText("运单导入"), "data=" + result, TRUE);
  }
  m_paneProgress->setText(QString::fromUtf8("运单导入完毕！"));
  m_paneProgress->repaint();
}

void CMainFrame::ShowImportProgress() {
  // Process-wide, across imports: the first cycle shows 1 to 9 dots, every
  // later one 1 to 10.
  static CString text = Utf8ToAnsiText("运单导入中");
  static int counter = 0;
  const int c = counter++;
  if (c > 8) {
    counter = 0;
    text = Utf8ToAnsiText("运单导入中");
  }
  text += ".";
  m_paneProgress->setText(AnsiToQString(text));
}

void CMainFrame::OnOrderImport() { bridge::StartImport(AppBridgeHost(), this); }

void CMainFrame::OnCommand(UINT nID) {
  if (IsCommandAwaitingFeature(nID)) return;
  if (IsXmlMenuCommand(nID)) {
    OnXmlMenuCommand(nID);
    return;
  }
  switch (nID) {
    case ID_TOGGLE_ICON_SIZE: OnToggleIconSize(); return;
    case ID_WAYBILL_QUERY: OnWaybillQuery(nullptr); return;
    case ID_AUTO_RUN: OnAutoRun(); return;
    case ID_APP_OPTIONS: OnOptions(); return;
    case ID_APP_LOCK: OnLockApp(); return;
    case ID_SWITCH_ACCOUNT: OnSwitchAccount(); return;
    case ID_APP_QUIT: OnAppExit(); return;
    case ID_TRAY_SHOW_MAIN: OnShowMainWindow(); return;
    case ID_CLEAR_PRINT_QUEUE: OnClearPrintQueue(); return;
    case ID_ORDER_IMPORT: OnOrderImport(); return;
    case ID_APP_ABOUT: theApp.OnAppAbout(); return;
    case ID_FILE_NEW: theApp.OnFileNew(); return;
    case ID_MESSAGE_MANAGER: OnMessageManager(); return;
    default: break;
  }
  // The tab menu's commands go to the active tab's view.
  if (CFVGroupView* view = GetActiveView()) view->OnCmdMsg(nID);
}

bool CMainFrame::IsCommandEnabled(UINT nID) const {
  if (IsCommandAwaitingFeature(nID)) return false;
  if (m_mapMenuItems.count(nID)) return IsXmlMenuCommand(nID);  // beyond the range no handler serves it
  platform::gui::CCmdUI state(nID);
  if (nID == ID_PAGE_CLOSE_OTHERS) state.Enable(FALSE);  // greyed in the resource
  if (CFVGroupView* view = GetActiveView()) view->OnUpdateCmdUI(&state);
  return state.m_bEnabled;
}

void CMainFrame::UpdateMenuStates(QMenu* popup) const {
  for (QAction* action : popup->actions()) {
    const UINT id = CommandOf(action);
    if (!id) continue;
    action->setEnabled(IsCommandEnabled(id));
    if (id == ID_AUTO_RUN) action->setChecked(COptionCtrl().IsAutoRun() != 0);
  }
}

void CMainFrame::TrackPopupMenu(QMenu* popup, const QPoint& point) {
  UpdateMenuStates(popup);
  activateWindow();
  if (QAction* picked = popup->exec(point)) OnCommand(CommandOf(picked));
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case TIMER_IDLE_LOCK: OnIdleLockTimer(); break;
    case TIMER_SESSION_REFRESH: OnSessionRefreshTimer(); break;
    case TIMER_IMPORT_PROGRESS: ShowImportProgress(); break;
    default: break;
  }
}

void CMainFrame::OnIdleLockTimer() {
  platform::gui::LASTINPUTINFO lastInput;
  platform::gui::GetLastInputInfo(&lastInput);
  const WORD minutes = COptionCtrl::GetOptionData().GetMinuteToOff();
  // Unsigned 32-bit arithmetic: a tick count that wrapped since the last
  // input still gives the right idle time.
  const DWORD idle = platform::gui::GetTickCount() - lastInput.dwTime;
  if (minutes != 0 && idle > static_cast<DWORD>(minutes) * kIdleMinuteMs) {
    LogAppText("应用锁定ontimer");
    theApp.Login(FALSE);
  }
}

void CMainFrame::OnSessionRefreshTimer() {
  const COptionData& options = COptionCtrl::GetOptionData();
  m_keepAlive.Refresh(options.GetSessionMsgUrl(), options.GetSessionId());
}

void CMainFrame::OnShowWindow(BOOL bShow, UINT nStatus) {
  if (!bShow) return;
  ShowWindow(static_cast<int>(nStatus));
  raise();
  activateWindow();
}

LRESULT CMainFrame::OnTrayNotification(WPARAM, LPARAM lParam) {
  switch (static_cast<unsigned>(lParam)) {
    case platform::gui::WM_LBUTTONUP:
    case platform::gui::WM_LBUTTONDBLCLK: ShowMaximizedInFront(); break;
    case platform::gui::WM_RBUTTONDOWN: {
      std::unique_ptr<QMenu> menu = platform::gui::LoadMenu(IDR_TRAY_MENU);
      if (QMenu* popup = platform::gui::GetSubMenu(menu.get(), 0)) {
        SetTrayMenuBitmaps(popup);
        TrackPopupMenu(popup, QCursor::pos());
      }
      break;
    }
    default: break;
  }
  return 0;
}

LRESULT CMainFrame::OnNewBrowserWindow(WPARAM wParam, LPARAM) {
  theApp.OnFileNew();
  CFVGroupView* view = GetActiveView();
  if (view && wParam) *reinterpret_cast<QWebEnginePage**>(wParam) = view->GetApplication();
  return 0;
}

BOOL CMainFrame::OnShowMDITabContextMenu(const QPoint& point, DWORD, BOOL bTabDrop) {
  if (bTabDrop) return FALSE;
  // The tab under the pointer becomes the active one, whose view the
  // commands reach.
  const int index = m_tabs->tabBar()->tabAt(m_tabs->tabBar()->mapFromGlobal(point));
  if (index >= 0) m_tabs->setCurrentIndex(index);
  std::unique_ptr<QMenu> menu = platform::gui::LoadMenu(IDR_TAB_MENU);
  QMenu* popup = platform::gui::GetSubMenu(menu.get(), 0);
  if (!popup) return FALSE;
  TrackPopupMenu(popup, point);
  return TRUE;
}

void CMainFrame::OnTabCloseRequested(int index) {
  m_tabs->setCurrentIndex(index);
  OnCommand(ID_FILE_CLOSE);
}

void CMainFrame::ShowActiveTabCloseButton() {
  // A close button on the active tab only.
  QTabBar* bar = m_tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i) {
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide}) {
      if (QWidget* button = bar->tabButton(i, side)) button->setVisible(i == bar->currentIndex());
    }
  }
}

void CMainFrame::AddTabFrame(CChildFrame* frame) {
  const int index = m_tabs->addTab(frame, QString());
  SetTabCaption(m_tabs, index, frame->windowTitle());
  connect(frame, &QWidget::windowTitleChanged, m_tabs, [this, frame](const QString& title) {
    const int at = m_tabs->indexOf(frame);
    if (at >= 0) SetTabCaption(m_tabs, at, title);
  });
  m_tabs->setCurrentIndex(index);
  ShowActiveTabCloseButton();
}

void CMainFrame::SetPaneProgress(int nIndex, long nCurr) {
  // The pane's range is 0 to 100; nothing in this program shows it.
  if (nIndex == kProgressPane) m_nPaneProgress = std::clamp(nCurr, 0L, 100L);
}

CFVGroupView* CMainFrame::GetActiveView() const {
  auto* frame = dynamic_cast<CChildFrame*>(m_tabs ? m_tabs->currentWidget() : nullptr);
  return frame ? dynamic_cast<CFVGroupView*>(frame->GetActiveView()) : nullptr;
}

int CMainFrame::FindTabByTitle(const CString& title) const {
  // The tab's page title itself: the caption may be cut and has its '&' doubled.
  for (int i = 0; i < m_tabs->count(); ++i) {
    if (QStringToAnsi(m_tabs->widget(i)->windowTitle()) == title) return i;
  }
  return -1;
}

void CMainFrame::OpenUrlInTab(const CString& url, const CString& title, const CString& postData, BOOL force) {
  if (!isVisible() || isMinimized()) ShowMaximizedInFront();
  const int index = FindTabByTitle(title);
  const bool newTab = index == -1;
  if (newTab) {
    OnCommand(ID_FILE_NEW);
  } else {
    m_tabs->setCurrentIndex(index);
  }
  if (!newTab && !force) return;
  CFVGroupView* view = GetActiveView();
  if (!view) {
    OnCommand(ID_FILE_NEW);
    view = GetActiveView();
  }
  if (view) view->Navigate2(url, postData);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The frame decides itself whether it goes or hides in the tray.
  event->ignore();
  OnClose();
}

void CMainFrame::OnClose() {
  using namespace platform::gui;
  COptionCtrl options;
  bool toTray = false;
  // Without a notification area a hidden frame would leave the user with no
  // window and no icon: closing minimises instead, and the tray question is
  // not asked.
  const bool trayExists = NotificationAreaAvailable();
  if (!trayExists) {
    toTray = COptionCtrl::GetOptionData().IsFirstRun() || COptionCtrl::GetOptionData().IsMiniSizeAtExit() != 0;
  } else if (COptionCtrl::GetOptionData().IsFirstRun()) {
    const int answer = AfxMessageBox(Utf8ToAnsiText("是否在后续关闭时最小化到托盘？\n此配置可在【选项】中进行修改！"),
                                     MB_YESNO | MB_ICONQUESTION);
    toTray = answer == IDYES;
    options.EnableMiniSizeAtExit(toTray ? 1 : 0);
  } else {
    toTray = COptionCtrl::GetOptionData().IsMiniSizeAtExit() != 0;
  }
  if (!toTray) {
    DestroyWindow();
    return;
  }
  ShowWindow(SW_MINIMIZE);
  if (trayExists) ShowWindow(SW_HIDE);
}

BOOL CMainFrame::DestroyWindow() {
  if (m_bDestroyed) return FALSE;
  m_bDestroyed = true;
  LogAppText("DestroyWindow-FreeToolBars");
  FreeToolBars();
  LogAppText("DestroyWindow-KillTimer");
  KillTimer(TIMER_SESSION_REFRESH);
  KillTimer(TIMER_IDLE_LOCK);
  hide();
  theApp.OnMainFrameDestroyed(this);
  deleteLater();
  return TRUE;
}

void CMainFrame::OnAutoRun() {
  COptionCtrl options;
  options.EnableAutoRun(!options.IsAutoRun());
}

void CMainFrame::OnLockApp() {
  LogAppText("应用锁定menu");
  theApp.Login(FALSE);
}

void CMainFrame::OnSwitchAccount() {
  using namespace platform::gui;
  if (AfxMessageBox(Utf8ToAnsiText("您确定要退出，重新登录吗？"), MB_YESNO) != IDYES) return;
  RestartForLogin();
}

void CMainFrame::RestartForLogin() {
  LogAppText("切换账号");
  const CString program = COptionCtrl::GetOptionData().GetAppFullPath();
  DestroyWindow();
  // The frame and its mark are gone, so the new process starts with the
  // login dialog. A program that cannot be started just ends here.
  theApp.StartProgram(program);
}

void CMainFrame::OnAppExit() {
  LogAppText("退出");
  DestroyWindow();
}

void CMainFrame::OnShowMainWindow() { ShowMaximizedInFront(); }

void CMainFrame::OnClearPrintQueue() {
  std::lock_guard guard(g_printQueueLock);
  if (theApp.m_arrPrintQueue.size() > kPrintQueueClearAbove) theApp.m_arrPrintQueue.clear();
}

void CMainFrame::OnOptions() {
  LogAppText("进入应用选项设置");
  // No idle lock while the dialog is open; it runs again however the dialog
  // ends, unless the frame went meanwhile.
  KillTimer(TIMER_IDLE_LOCK);
  struct RestartIdleLock {
    CMainFrame* frame;
    ~RestartIdleLock() {
      if (!frame->IsDestroyed()) frame->SetTimer(TIMER_IDLE_LOCK, kIdleLockPeriodMs);
    }
  } restart{this};
  COptionDialog dialog(this);
  FillOptionDialog(dialog);
  if (dialog.DoModal() == platform::gui::IDOK) ApplyOptionDialog(dialog);
}
