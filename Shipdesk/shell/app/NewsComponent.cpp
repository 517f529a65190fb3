#include "NewsComponent.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

#include "AppLog.h"
#include "MainFrame.h"
#include "NewsHandoff.h"
#include "NewsInterface.h"
#include "NewsLog.h"
#include "OptionCtrl.h"

namespace {

const char* const kNewsDatabase = ".\\userdata\\FVGroup.db";

}  // namespace

void StartNewsComponent(CMainFrame* frame) {
  // What happens to the message store goes into the user's log.
  newsdesk::SetNewsLogWriter([](int level, const std::string& text) {
    if (g_pAppLogger) g_pAppLogger->LogLevel(level, "%s", text.c_str());
  });
  if (g_pAppLogger)
    g_pAppLogger->Log(platform::Utf8ToAnsiText("初始化消息模块dbPath:%s").c_str(), kNewsDatabase);
  const CString user = COptionCtrl::GetOptionData().GetUserNameA();
  // The client runs on whatever the component answers.
  CNewsInterface::GetInstance()->InitNewsInterface(kNewsDatabase, user.c_str(), frame);
  SetAddNewsHandler([](int type, const char* title, const char* content, const char* remindType, const char* url,
                       const char* classPath, const char* time) {
    return CNewsInterface::GetInstance()->AddNews(type, title, content, remindType, url, classPath, time);
  });
  HandOverKeptNews();
}

void HandOverKeptNews() {
  CNewsInterface* news = CNewsInterface::GetInstance();
  // A large reply goes over a slice at a time, one reply as one batch.
  const bool done = HandOverKeptNewsSlice([news] { news->BeginNewsBatch(); }, [news] { news->EndNewsBatch(); },
                                          std::chrono::milliseconds(20));
  if (!done) QTimer::singleShot(0, QCoreApplication::instance(), [] { HandOverKeptNews(); });
}

NewsWindowsHidden HideNewsWindows(CMainFrame* frame) {
  NewsWindowsHidden hidden;
  CNewsInterface* news = CNewsInterface::GetInstance();
  hidden.tip = news->HideNewsTip();
  news->HoldNewsTip(true);
  hidden.record = news->HideRecord() == 1;
  if (frame && frame->m_dlgNews.isVisible()) {
    hidden.popup = true;
    frame->m_dlgNews.hide();
  }
  return hidden;
}

void RestoreNewsWindows(CMainFrame* frame, const NewsWindowsHidden& hidden) {
  CNewsInterface* news = CNewsInterface::GetInstance();
  news->HoldNewsTip(false);
  if (hidden.tip == 1) news->ShowNewsTip();
  if (hidden.record) news->RestoreRecord();
  if (hidden.popup && frame) frame->m_dlgNews.show();
  // The unlock's own reply may carry messages.
  HandOverKeptNews();
}

void StopNewsComponent() {
  // What was not handed over yet goes; the part of a reply that was goes to
  // the store as its batch, which writes what it can before it closes.
  DropKeptNews([] { CNewsInterface::GetInstance()->EndNewsBatch(); });
  SetAddNewsHandler({});
  delete CNewsInterface::GetInstance();
  newsdesk::SetNewsLogWriter({});
}
