#pragma once
// The view of one browser tab, as the rest of the client sees it. It owns
// the browser control and decides what the tab shows: the portal's home page
// in the first tab, the page title as the tab label, new browser windows as
// new tabs, and the commands of the tab menu. The control is Qt WebEngine,
// whose libraries cost the start-up dearly to load: the view that holds it
// (CWebGroupView) lives in the web module (WebModule.h), loaded once the
// login dialog is up, so this class names what the client calls and nothing
// of the engine. GUI thread only.

#include <QPointer>
#include <QVariant>

#include <string>

#include "BrowserIds.h"
#include "DocView.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/TimerTable.h"
#include "platform/gui/WindowMessage.h"

class CDocManager;
class CFVGroupDoc;
class QWebEnginePage;

// The next view to get its first update opens the home page; GUI thread only.
extern int g_bFirstView;

// New-window requests beyond this many open tabs are refused, so a page that
// opens windows without end cannot exhaust the machine; until a tab closes,
// scripts open no windows at all.
inline constexpr int kMaxBrowserTabs = 50;

class CFVGroupView : public CView, public platform::gui::MessageTarget {
 public:
  // A new view with its browser control; loads the web module first if no
  // one has (null when it cannot be loaded).
  static CFVGroupView* Create();
  ~CFVGroupView() override;

  CFVGroupDoc* GetDocument() const;

  // The portal's home page with the session id, from the settings:
  // FirstLink + "?act=direct&sid=" + session id, joined as they are.
  static CString GetHomeUrl();
  // Loads the home page here; from then on no view opens it on its first
  // update.
  virtual void GoHome() = 0;

  // Opens `url` in this tab: a GET, or a POST of the bytes of `postData` when
  // it is not empty. No extra headers. Only a web page opens
  // (AcceptTabAddress); anything else loads nothing.
  virtual void Navigate2(const CString& url, const CString& postData = CString()) = 0;
  // The browser object the tab's pages run in. The main frame hands it back
  // for a new window (WM_NEW_BROWSER_WINDOW).
  virtual QWebEnginePage* GetApplication() const = 0;
  virtual READYSTATE GetReadyState() const = 0;
  // The page once its document has completed, else null: what page
  // functions are called through.
  virtual QWebEnginePage* GetHtmlDocument2() const = 0;

  // Calls the page function `strFunc` with three texts, first argument
  // first; TRUE when it ran (its return value then in *pVarResult).
  BOOL CallScriptFunction(const CString& strFunc, const CString& strArg1, const CString& strArg2,
                          const CString& strArg3, QVariant* pVarResult = nullptr);
  // The same with any number of texts.
  virtual BOOL InvokeScript(const CString& strFunc, const CStringArray& paramArray,
                            QVariant* pVarResult = nullptr) = 0;
  // The system's message text for a script call's error code.
  static CString GetErrorText(HRESULT hr);

  // Commands routed from the tab menu: TRUE when the view (or its document)
  // handled the command.
  virtual BOOL OnCmdMsg(UINT nID) = 0;
  // TRUE when the view decided the command's state; the commands it does
  // not decide stay enabled.
  virtual BOOL OnUpdateCmdUI(platform::gui::CCmdUI* pCmdUI) = 0;

  virtual platform::gui::UINT_PTR SetTimer(platform::gui::UINT_PTR nIDEvent, UINT nElapse) = 0;
  virtual BOOL KillTimer(platform::gui::UINT_PTR nIDEvent) = 0;

  // A page message box (alert, confirm), asked for by the site: the text and
  // the page's caption, the message-box type flags, and where the button
  // that closed the box goes. The browser's default caption becomes "wpx".
  // S_FALSE lets the browser show its own box.
  virtual HRESULT ShowMessage(QWidget* hwnd, const std::u16string& text, const std::u16string& caption,
                              DWORD dwType, const std::u16string& helpFile, DWORD helpContext,
                              platform::gui::LRESULT* plResult) = 0;

 protected:
  CFVGroupView() = default;
};
