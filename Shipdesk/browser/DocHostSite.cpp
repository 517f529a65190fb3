#include "DocHostSite.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "WebGroupView.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/MessageIds.h"
#include "platform/gui/QtText.h"

using namespace platform::gui;

CDocHostSite::CDocHostSite(CWebGroupView* pView, QObject* parent) : QWebEnginePage(parent), m_pView(pView) {
  settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // The engine tells only when a page starts and ends loading; in between
  // the page counts as interactive.
  connect(this, &QWebEnginePage::loadStarted, this, [this] { m_readyState = READYSTATE_INTERACTIVE; });
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
    m_readyState = READYSTATE_COMPLETE;
    if (m_pView) m_pView->OnDocumentComplete(QStringToAnsi(url().toString()));
  });
  connect(this, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    if (m_pView) m_pView->OnTitleChange(QStringToAnsi(BrowserTitle(title)));
  });
  connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
    if (m_pView) m_pView->OnParentNotify(WM_DESTROY, QWebEngineView::forPage(this));
  });
}

std::u16string CDocHostSite::DefaultMessageCaption() { return u"来自网页的消息"; }

void CDocHostSite::AllowScriptWindows(bool allow) {
  QWebEngineProfile::defaultProfile()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
                                                                allow);
}

QWebEnginePage* CDocHostSite::createWindow(WebWindowType) {
  QWebEnginePage* newPage = nullptr;
  BOOL cancel = FALSE;
  if (m_pView) m_pView->OnNewWindow2(&newPage, &cancel);
  return cancel ? nullptr : newPage;
}

bool CDocHostSite::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // No frame of a tab ever shows a local file, whoever asks for it.
  if (url.isLocalFile()) return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void CDocHostSite::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
  if (ShowPageMessage(msg, MB_OK | MB_ICONEXCLAMATION) < 0) QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool CDocHostSite::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
  const LRESULT answer = ShowPageMessage(msg, MB_OKCANCEL | MB_ICONQUESTION);
  if (answer < 0) return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
  return answer == IDOK;
}

void CDocHostSite::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

QString CDocHostSite::BrowserTitle(const QString& engineTitle) const {
  const QUrl address = url();
  const QUrl shown(address.scheme() + QStringLiteral("://") + engineTitle, QUrl::TolerantMode);
  const auto form = QUrl::StripTrailingSlash;
  if (!address.isRelative() && shown.adjusted(form) == address.adjusted(form)) return address.toString();
  return engineTitle;
}

LRESULT CDocHostSite::ShowPageMessage(const QString& text, DWORD type) {
  if (!m_pView) return -1;
  LRESULT result = IDCANCEL;
  const HRESULT shown = m_pView->ShowMessage(nullptr, text.toStdU16String(), DefaultMessageCaption(), type, {}, 0,
                                             &result);
  return shown == S_OK ? result : -1;
}
