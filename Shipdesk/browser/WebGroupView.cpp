#include "WebGroupView.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

#include "ChildFrame.h"
#include "DocHostSite.h"
#include "DocTemplate.h"
#include "FVGroupDoc.h"
#include "ScriptBridge.h"
#include "ScriptCall.h"
#include "ViewKeys.h"
#include "TabHost.h"
#include "WebAddress.h"
#include "platform/CodePage.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/MessageIds.h"
#include "platform/gui/QtText.h"

using namespace platform::gui;

namespace {
// The status bar's pane for a page's progress.
constexpr int kProgressPane = 2;
constexpr UINT_PTR kProgressTimer = 1;
}  // namespace

CWebGroupView::CWebGroupView() : m_timers(this) {
  m_wndBrowser = new QWebEngineView(this);
  // Right-clicks never reach the page (PreTranslateMessage), so only the
  // keyboard (the menu key, Shift+F10) asks for a context menu: the
  // browser shows its own, as the host site leaves it to the browser.
  m_wndBrowser->setContextMenuPolicy(Qt::DefaultContextMenu);
  // F5 reloads the page, a key the browser control answers itself.
  auto* reload = new QShortcut(ViewReloadKey(), this, [this] { OnRefresh(); });
  reload->setContext(Qt::WidgetWithChildrenShortcut);
  m_pBrowserApp = CreateControlSite();
  m_wndBrowser->setPage(m_pBrowserApp);
  // window.external for the tab's pages; it goes with the site.
  new CScriptBridge(m_pBrowserApp, this, [this](const CString& url) { Navigate2(url); });
  // Mouse input reaches the page through child widgets the engine makes
  // (again after a renderer restart); each gets the right-click filter.
  m_wndBrowser->installEventFilter(this);
  for (QWidget* child : m_wndBrowser->findChildren<QWidget*>()) child->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_wndBrowser);
}

CWebGroupView::~CWebGroupView() {
  // The control goes before its site; the site reports nothing meanwhile.
  m_pBrowserApp->DetachView();
  delete m_wndBrowser;
  delete m_pBrowserApp;
  if (g_nOpenDocuments < kMaxBrowserTabs) CDocHostSite::AllowScriptWindows(true);
}

CDocHostSite* CWebGroupView::CreateControlSite() { return new CDocHostSite(this, this); }

void CWebGroupView::GoHome() {
  Navigate2(GetHomeUrl());
  g_bFirstView = 0;
}

void CWebGroupView::Navigate2(const CString& url, const CString& postData) {
  if (!AcceptTabAddress(url)) return;
  QWebEngineHttpRequest request(TabAddressUrl(url));
  if (!postData.empty()) {
    request.setMethod(QWebEngineHttpRequest::Post);
    // The header the design's browser control sends with post data.
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setPostData(QByteArray(postData.data(), static_cast<qsizetype>(postData.size())));
  }
  m_pBrowserApp->load(request);
}

QWebEnginePage* CWebGroupView::GetApplication() const { return m_pBrowserApp; }

QWebEnginePage* CWebGroupView::GetHtmlDocument2() const { return m_spHtmlDocument.data(); }

READYSTATE CWebGroupView::GetReadyState() const { return m_pBrowserApp->GetReadyState(); }

BOOL CWebGroupView::InvokeScript(const CString& strFunc, const CStringArray& paramArray, QVariant* pVarResult) {
  return InvokePageScript(GetHtmlDocument2(), this, strFunc, paramArray, pVarResult);
}

BOOL CWebGroupView::OnCmdMsg(UINT nID) {
  switch (nID) {
    case ID_PAGE_REFRESH: OnRefresh(); return TRUE;
    case ID_PAGE_CLOSE_OTHERS: OnCloseOtherPages(); return TRUE;
    case ID_PAGE_CLOSE_ALL: OnCloseAllPages(); return TRUE;
    case ID_FILE_CLOSE:
      // The document handles the close command.
      if (CDocument* document = CView::GetDocument()) {
        document->OnFileClose();
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

BOOL CWebGroupView::OnUpdateCmdUI(CCmdUI* pCmdUI) {
  if (pCmdUI->m_nID != ID_PAGE_CLOSE_OTHERS && pCmdUI->m_nID != ID_PAGE_CLOSE_ALL) return FALSE;
  OnUpdateClosePages(pCmdUI);
  return TRUE;
}

UINT_PTR CWebGroupView::SetTimer(UINT_PTR nIDEvent, UINT nElapse) { return m_timers.SetTimer(nIDEvent, nElapse); }

BOOL CWebGroupView::KillTimer(UINT_PTR nIDEvent) { return m_timers.KillTimer(nIDEvent); }

void CWebGroupView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (CDocument* document = CView::GetDocument()) document->SetTitle(platform::Utf8ToAnsiText("页面加载中...."));
  if (g_bFirstView) GoHome();
}

HRESULT CWebGroupView::ShowMessage(QWidget*, const std::u16string& text, const std::u16string& caption,
                                  DWORD dwType, const std::u16string&, DWORD, LRESULT* plResult) {
  // The owner is this view, whatever window the browser names.
  CString strCaption = platform::Utf16ToAnsi(caption);
  if (strCaption == platform::Utf16ToAnsi(CDocHostSite::DefaultMessageCaption())) strCaption = "wpx";
  const int result = MessageBox(this, platform::Utf16ToAnsi(text), strCaption, dwType);
  if (plResult) *plResult = result;
  return S_OK;
}

LRESULT CWebGroupView::WindowProc(unsigned message, WPARAM wParam, LPARAM) {
  if (message == WM_TIMER) OnTimer(wParam);
  return 0;
}

bool CWebGroupView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_wndBrowser && event->type() == QEvent::ChildAdded) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
      child->installEventFilter(this);
    return false;
  }
  if (PreTranslateMessage(event)) return true;
  return CView::eventFilter(watched, event);
}

void CWebGroupView::OnTitleChange(const CString& title) {
  CDocument* document = CView::GetDocument();
  if (!document || GetReadyState() != READYSTATE_INTERACTIVE) return;
  // A title with an address in it is the browser naming a page that has none.
  if (title.find("http") != CString::npos) return;
  document->SetTitle(title);
}

void CWebGroupView::OnNewWindow2(QWebEnginePage** ppDisp, BOOL* Cancel) {
  if (g_nOpenDocuments >= kMaxBrowserTabs) {
    CDocHostSite::AllowScriptWindows(false);  // until a tab closes
    *Cancel = TRUE;
    return;
  }
  SendMessage(AfxGetMainWnd(), WM_NEW_BROWSER_WINDOW, reinterpret_cast<WPARAM>(ppDisp), 0);
  *Cancel = FALSE;
}

void CWebGroupView::OnDocumentComplete(const CString&) { m_spHtmlDocument = m_pBrowserApp; }

void CWebGroupView::OnParentNotify(UINT message, const QObject* child) {
  // The page closed its own window: the tab closes, or, the last one, goes home.
  if (message == WM_DESTROY && child == m_wndBrowser) PostMessage(GetParentFrame(), WM_CLOSE);
}

BOOL CWebGroupView::PreTranslateMessage(const QEvent* event) const {
  // The context-menu request Qt makes of a right-click goes too; one from
  // the keyboard stays.
  if (event->type() == QEvent::ContextMenu)
    return static_cast<const QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return FALSE;
  return static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

void CWebGroupView::OnRefresh() { m_pBrowserApp->triggerAction(QWebEnginePage::Reload); }

void CWebGroupView::OnCloseOtherPages() {
  CDocManager* manager = GetDocManager();
  const CDocument* own = CView::GetDocument();
  if (!manager) return;
  for (CMultiDocTemplate* docTemplate : manager->GetTemplates()) {
    for (CDocument* document : docTemplate->GetDocuments()) {
      if (document != own && docTemplate->HasDocument(document)) document->OnCloseDocument();
    }
  }
}

void CWebGroupView::OnCloseAllPages() {
  // Every document closes, this view's own too: nothing here is used after.
  if (CDocManager* manager = GetDocManager()) manager->CloseAllDocuments(FALSE);
}

void CWebGroupView::OnUpdateClosePages(CCmdUI* pCmdUI) {
  const CDocManager* manager = GetDocManager();
  pCmdUI->Enable(manager && manager->GetOpenDocumentCount() >= 2);
}

void CWebGroupView::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kProgressTimer) return;
  m_nProgress += 10;
  if (auto* host = dynamic_cast<CTabHost*>(AfxGetMainWnd())) host->SetPaneProgress(kProgressPane, m_nProgress);
}

CDocManager* CWebGroupView::GetDocManager() const {
  const CDocument* document = CView::GetDocument();
  const CMultiDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
  return docTemplate ? docTemplate->GetDocManager() : nullptr;
}
