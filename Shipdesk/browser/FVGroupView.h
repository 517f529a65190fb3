#pragma once
// The view of one browser tab. It owns the browser control (a QWebEngineView)
// and the site that shapes it (CDocHostSite, the control's page), and decides
// what the tab shows: the portal's home page in the first tab, the page title
// as the tab label, new browser windows as new tabs, and the commands of the
// tab menu. The site reports the browser's events to it. GUI thread only.

#include <QPointer>
#include <QVariant>

#include <string>

#include "BrowserIds.h"
#include "DocView.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/TimerTable.h"
#include "platform/gui/WindowMessage.h"

class CDocHostSite;
class CDocManager;
class CFVGroupDoc;
class QEvent;
class QWebEnginePage;
class QWebEngineView;

// The next view to get its first update opens the home page; GUI thread only.
extern int g_bFirstView;

// New-window requests beyond this many open tabs are refused, so a page that
// opens windows without end cannot exhaust the machine; until a tab closes,
// scripts open no windows at all.
inline constexpr int kMaxBrowserTabs = 50;

class CFVGroupView : public CView, public platform::gui::MessageTarget {
 public:
  CFVGroupView();
  ~CFVGroupView() override;

  CFVGroupDoc* GetDocument() const;

  // The portal's home page with the session id, from the settings:
  // FirstLink + "?act=direct&sid=" + session id, joined as they are.
  static CString GetHomeUrl();
  // Loads the home page here; from then on no view opens it on its first
  // update.
  void GoHome();

  // Opens `url` in this tab: a GET, or a POST of the bytes of `postData` when
  // it is not empty. No extra headers.
  void Navigate2(const CString& url, const CString& postData = CString());
  // The browser object the tab's pages run in. The main frame hands it back
  // for a new window (WM_NEW_BROWSER_WINDOW).
  QWebEnginePage* GetApplication() const;
  READYSTATE GetReadyState() const;
  // The page once its document has completed, else null: what page
  // functions are called through.
  QWebEnginePage* GetHtmlDocument2() const;

  // Calls the page function `strFunc` with three texts, first argument
  // first; TRUE when it ran (its return value then in *pVarResult).
  BOOL CallScriptFunction(const CString& strFunc, const CString& strArg1, const CString& strArg2,
                          const CString& strArg3, QVariant* pVarResult = nullptr);
  // The same with any number of texts.
  BOOL InvokeScript(const CString& strFunc, const CStringArray& paramArray, QVariant* pVarResult = nullptr);
  // The system's message text for a script call's error code.
  static CString GetErrorText(HRESULT hr);

  // Commands routed from the tab menu: TRUE when the view (or its document)
  // handled the command.
  BOOL OnCmdMsg(UINT nID);
  // TRUE when the view decided the command's state; the commands it does
  // not decide stay enabled.
  BOOL OnUpdateCmdUI(platform::gui::CCmdUI* pCmdUI);

  platform::gui::UINT_PTR SetTimer(platform::gui::UINT_PTR nIDEvent, UINT nElapse);
  BOOL KillTimer(platform::gui::UINT_PTR nIDEvent);

  // Labels the tab "页面加载中...." and, in the first view, goes home.
  void OnInitialUpdate() override;

  // A page message box (alert, confirm), asked for by the site: the text and
  // the page's caption, the message-box type flags, and where the button
  // that closed the box goes. The browser's default caption becomes "wpx".
  // S_FALSE lets the browser show its own box.
  virtual HRESULT ShowMessage(QWidget* hwnd, const std::u16string& text, const std::u16string& caption,
                              DWORD dwType, const std::u16string& helpFile, DWORD helpContext,
                              platform::gui::LRESULT* plResult);

  // WM_TIMER: OnTimer.
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                    platform::gui::LPARAM lParam) override;

 protected:
  // Right clicks never reach the page (PreTranslateMessage).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CDocHostSite;

  CDocHostSite* CreateControlSite();

  // Browser events, reported by the site.
  void OnTitleChange(const CString& title);
  void OnNewWindow2(QWebEnginePage** ppDisp, BOOL* Cancel);
  void OnDocumentComplete(const CString& url);
  void OnParentNotify(UINT message, const QObject* child);
  BOOL PreTranslateMessage(const QEvent* event) const;

  void OnRefresh();
  void OnCloseOtherPages();
  void OnCloseAllPages();
  void OnUpdateClosePages(platform::gui::CCmdUI* pCmdUI);
  void OnTimer(platform::gui::UINT_PTR nIDEvent);

  CDocManager* GetDocManager() const;

  int m_nProgress = 0;
  QPointer<QWebEnginePage> m_spHtmlDocument;
  QWebEngineView* m_wndBrowser = nullptr;
  CDocHostSite* m_pBrowserApp = nullptr;
  platform::gui::TimerTable m_timers;
};
