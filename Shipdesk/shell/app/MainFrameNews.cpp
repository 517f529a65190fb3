// The main frame's side of the message component: the pop-up dialog, the
// message a tip or the record dialog hands over, and the record command.
#include <optional>

#include "AppIds.h"
#include "AppLog.h"
#include "CompanyHosts.h"
#include "MainFrame.h"
#include "NewsComponent.h"
#include "NewsHandoff.h"
#include "NewsInterface.h"
#include "NewsItem.h"
#include "OptionCtrl.h"
#include "TextUtils.h"
#include "WebAddress.h"
#include "platform/CodePage.h"
#include "platform/gui/QtText.h"

static_assert(WM_SHOW_MESSAGE == newsdesk::WM_SHOW_MESSAGE, "one message number on both sides");

namespace {

// The session id joins the address's query, or starts one.
CString WithSessionId(const CString& url, const CString& sessionId) {
  return url + (url.find('?') != CString::npos ? "&sid=" : "?sid=") + sessionId;
}

// The address a "web" message opens, or nothing: web pages only (the rule
// openTabView follows), and the session id only for the company's hosts.
std::optional<CString> MessageAddress(const CString& url, const CString& sessionId) {
  const QUrl address = TabAddressUrl(url);
  if (!IsWebAddress(address)) return std::nullopt;
  return IsCompanyAddress(address) ? WithSessionId(url, sessionId) : url;
}

constexpr size_t kLoggedAddressMax = 512;

}  // namespace

void CMainFrame::CreateNewsDialog() {
  m_dlgNews.Create();
  m_dlgNews.setWindowIcon(m_hIcon);
  // Keep-alive replies may carry server messages: kept on the worker, handed
  // over on this thread.
  m_keepAlive.SetReplyHandler([this](std::string reply) {
    Utf8ToAnsi(reply);
    KeepReplyForNews(std::move(reply));
    platform::gui::PostMessage(this, WM_NEWS_REPLIES);
  });
}

platform::gui::LRESULT CMainFrame::OnShowMessage(platform::gui::WPARAM, platform::gui::LPARAM lParam) {
  const auto* item = reinterpret_cast<const CNewsItem*>(lParam);
  if (!item) return 0;
  CStringArray pieces;
  SplitString(item->GetClassPath(), '/', pieces);
  const CString caption = pieces.empty() ? CString() : pieces.back();
  const CString title = item->GetTitle(), remindType = item->GetRemindType(), url = item->GetUrl();
  if (g_pAppLogger)
    g_pAppLogger->Log(platform::Utf8ToAnsiText("显示消息：title=%s, type=%s,").c_str(), title.c_str(),
                      remindType.c_str());
  if (!url.empty() && remindType == "web") {
    const std::optional<CString> address = MessageAddress(url, COptionCtrl::GetOptionData().GetSessionId());
    if (address) {
      OpenUrlInTab(*address, caption, CString(), TRUE);
    } else if (g_pAppLogger) {
      // The server's text is data, never a format; a long one is cut.
      g_pAppLogger->LogLevel(1, "%s%s%s", platform::Utf8ToAnsiText("消息地址不是 http 或 https 网页，已拒绝：").c_str(),
                             url.substr(0, kLoggedAddressMax).c_str(), url.size() > kLoggedAddressMax ? "..." : "");
    }
  } else if (remindType == "dialog") {
    m_dlgNews.SetTitle(title);
    m_dlgNews.SetMessage(item->GetContent());
    m_dlgNews.SetCaption(caption);
    m_dlgNews.showNormal();
    m_dlgNews.raise();
  }
  return 0;
}

void CMainFrame::OnMessageManager() {
  LogAppText("进入消息管理界面");
  CNewsInterface::GetInstance()->ShowRecord();
}
