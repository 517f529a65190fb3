#pragma once
// The site through which a tab's view hosts the browser control: the
// control's QWebEnginePage. It turns the engine's events into the browser
// events the view handles (title, new window, document complete, the page
// closing its window), tracks the browser's ready state, sends page message
// boxes to the view, and keeps script errors from raising any dialog. Every
// security decision is the engine's own. GUI thread only.

#include <QWebEnginePage>

#include <string>

#include "BrowserIds.h"

class CWebGroupView;

class CDocHostSite : public QWebEnginePage {
 public:
  // The view outlives the site, or detaches from it first.
  CDocHostSite(CWebGroupView* pView, QObject* parent);

  // The browser's default caption for page message boxes: the engine gives
  // alert() and confirm() no caption of their own, so they carry this one.
  static std::u16string DefaultMessageCaption();

  // Whether scripts of any page may open windows; a click on a link always
  // may. The engine makes each window a script asks for before the client
  // can refuse it, and a few hundred refusals stall it for minutes, so
  // scripts are stopped while no more tabs are taken.
  static void AllowScriptWindows(bool allow);

  READYSTATE GetReadyState() const { return m_readyState; }
  // From now on the engine's events reach no view.
  void DetachView() { m_pView = nullptr; }

 protected:
  // A new browser window becomes a tab the view asks the main frame for;
  // null refuses it.
  QWebEnginePage* createWindow(WebWindowType type) override;
  // Local files are refused in every frame.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  // Script errors and other console output are neither shown nor recorded;
  // the page's other scripts run on.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                const QString& sourceID) override;

 private:
  // The title as the browser reports it: for a page without a title the
  // engine shows the address without its scheme; the browser reports the
  // whole address.
  QString BrowserTitle(const QString& engineTitle) const;
  // The view's answer to a page message box, or -1 when the browser shows
  // its own box.
  platform::gui::LRESULT ShowPageMessage(const QString& text, DWORD type);

  CWebGroupView* m_pView;
  READYSTATE m_readyState = READYSTATE_UNINITIALIZED;
};
