#pragma once
// CMainFrame: the program's one top-level window. Its tabs are the browser
// documents (one CChildFrame each); it owns the menu bar, the status bar, the
// tray icon and the frame's timers (idle lock, session keep-alive), and it
// is the window the rest of the program sends its messages to. GUI thread
// only.

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "AppIds.h"
#include "MenuIcons.h"
#include "MenuItemInfo.h"
#include "NewsDlg.h"

// Keep-alive replies are waiting for the message component.
inline constexpr unsigned WM_NEWS_REPLIES = WM_USER + 902;
#include "SessionKeepAlive.h"
#include "SystemTray.h"
#include "TabHost.h"
#include "platform/WinTypes.h"
#include "platform/gui/TimerTable.h"
#include "platform/gui/WindowMessage.h"

class CChildFrame;
class CFindComboButton;
class CServerToolBar;
class CFVGroupView;
class QLabel;
class QMenu;
class QTabWidget;

class CMainFrame : public QMainWindow, public platform::gui::MessageTarget, public CTabHost {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Builds the window (OnCreate) from resource 128; FALSE when that fails.
  // The window stays hidden until shown.
  BOOL LoadFrame(UINT nIDResource);

  // Shows the frame and opens `url` in the tab labelled `title`, or in a new
  // tab; an existing tab is only activated unless `force` is set. A non-empty
  // `postData` makes the request a POST. Texts in code page 936.
  void OpenUrlInTab(const CString& url, const CString& title, const CString& postData, BOOL force);
  // Index of the first tab whose label equals `title` byte for byte, or -1.
  int FindTabByTitle(const CString& title) const;

  // Ends the frame: timers stopped, window gone, message loop ended. The
  // object itself goes once control is back in the event loop.
  BOOL DestroyWindow();
  bool IsDestroyed() const { return m_bDestroyed; }

  // ShowWindow with a Windows show command (SW_*).
  void ShowWindow(int nCmdShow);
  // Show maximised, bring to the front and focus (the tray's and a second
  // start's way back).
  void ShowMaximizedInFront();

  platform::gui::UINT_PTR SetTimer(platform::gui::UINT_PTR nIDEvent, UINT nElapse);
  BOOL KillTimer(platform::gui::UINT_PTR nIDEvent);
  bool IsTimerRunning(platform::gui::UINT_PTR nIDEvent) const { return m_timers.IsTimerRunning(nIDEvent); }

  // The view of the active tab, or null.
  CFVGroupView* GetActiveView() const;
  QTabWidget* GetTabs() const { return m_tabs; }
  QString GetPaneText(int index) const;
  // Sets a pane's text and redraws it at once.
  void SetPaneText(int index, const QString& text);
  const CSessionKeepAlive& GetKeepAlive() const { return m_keepAlive; }

  // The commands of the menus and the accelerator (WM_COMMAND).
  void OnCommand(UINT nID);
  // The command's state as a menu would show it.
  bool IsCommandEnabled(UINT nID) const;

  // CTabHost.
  void AddTabFrame(CChildFrame* frame) override;
  void SetPaneProgress(int nIndex, long nCurr) override;

  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                    platform::gui::LPARAM lParam) override;

  CSystemTray m_trayIcon;  // the login flow takes the icon away around a lock

  // The server menu and toolbar (built from the application's menu text).
  const MenuItemMap& GetMenuItems() const { return m_mapMenuItems; }
  const MenuGroups& GetMenuGroups() const { return m_vecMenuGroups; }
  CServerToolBar* GetServerToolBar() const { return m_wndToolBar; }
  // The toolbar's waybill box, or null while there is no toolbar.
  CFindComboButton* GetWaybillBox() const { return m_btnWaybill; }
  // The menu text's icons have been downloaded and put in place.
  bool AreMenuIconsLoaded() const { return m_bMenuIconsLoaded; }
  // The tray menu's entries get the icons of the server items of their ids.
  void SetTrayMenuBitmaps(QMenu* popup) const;

 protected:
  // Messages that no handler takes: the print result and the import hand-off.
  platform::gui::LRESULT DefWindowProc(unsigned message, platform::gui::WPARAM wParam, platform::gui::LPARAM lParam);
  void closeEvent(QCloseEvent* event) override;

 public:
  // Dialog-type messages; hidden, not destroyed, when closed.
  CNewsDlg m_dlgNews{this};

 private:
  int OnCreate();
  void CreateMenuBar();
  BOOL CreateStatusBar();
  void CreateTabs();

  void OnClose();
  void OnTimer(platform::gui::UINT_PTR nIDEvent);
  void OnIdleLockTimer();
  void OnSessionRefreshTimer();
  void OnShowWindow(BOOL bShow, UINT nStatus);
  platform::gui::LRESULT OnTrayNotification(platform::gui::WPARAM wParam, platform::gui::LPARAM lParam);
  platform::gui::LRESULT OnNewBrowserWindow(platform::gui::WPARAM wParam, platform::gui::LPARAM lParam);
  void OnPrintResult(const char* orderIds, const char* result);
  void OnImportDone();
  void ShowImportProgress();
  BOOL OnShowMDITabContextMenu(const QPoint& point, DWORD dwAllowedItems, BOOL bTabDrop);
  void OnTabCloseRequested(int index);
  void ShowActiveTabCloseButton();

  void OnAutoRun();
  void OnOptions();
  void OnLockApp();
  void OnSwitchAccount();
  void RestartForLogin();
  void OnAppExit();
  void OnShowMainWindow();
  void OnClearPrintQueue();
  void OnOrderImport();

  // The server menu, toolbar and waybill box.
  void LoadXmlMenu();
  void LoadXmlToolBar();
  bool RegisterXmlHotKey(UINT id, UINT modifiers, UINT key);
  // Keys the frame already answers: the lock key, the tab widget's next and
  // previous tab, the menu bar's mnemonics, shortcuts of its menus and
  // windows (earlier server hot keys among them) and the keys of the tabs'
  // views.
  std::vector<QKeyCombination> KeysTaken() const;
  static QKeySequence LockKey();
  void StartMenuIconDownload(std::vector<MenuIconJob> jobs);
  void ApplyMenuIcons(const std::vector<MenuIcons>& icons);
  void OnXmlMenuCommand(UINT nID);
  void OnToggleIconSize();
  void FreeToolBars();
  void OnWaybillCommand(CFindComboButton* box, UINT code);
  CString GetWaybillComboText(CFindComboButton* box);
  void OnWaybillQuery(CFindComboButton* box);
  void OnWaybillSelChange(CFindComboButton* box);
  void QueryWaybill(const CString& number);
  void CreateNewsDialog();
  platform::gui::LRESULT OnShowMessage(platform::gui::WPARAM wParam, platform::gui::LPARAM lParam);
  void OnMessageManager();

  // Shows `popup` at `point` and carries out the command picked.
  void TrackPopupMenu(QMenu* popup, const QPoint& point);
  void UpdateMenuStates(QMenu* popup) const;

  QIcon m_hIcon;
  QPixmap m_bmpStatusIcon;
  QTabWidget* m_tabs = nullptr;
  QLabel* m_paneIcon = nullptr;
  QLabel* m_paneWelcome = nullptr;
  QLabel* m_paneProgress = nullptr;
  long m_nPaneProgress = 0;
  platform::gui::TimerTable m_timers;
  CSessionKeepAlive m_keepAlive;
  bool m_bDestroyed = false;

  MenuItemMap m_mapMenuItems;
  MenuGroups m_vecMenuGroups;
  std::map<UINT, QAction*> m_menuActions;
  CServerToolBar* m_wndToolBar = nullptr;
  CFindComboButton* m_btnWaybill = nullptr;
  std::set<int> m_keysTaken;  // key combinations a hot key cannot have
  std::shared_ptr<std::atomic<bool>> m_stopIconDownload = std::make_shared<std::atomic<bool>>(false);
  bool m_bMenuIconsLoaded = false;
};
