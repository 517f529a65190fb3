#include "NewsInterface.h"

#include <cstdio>
#include <random>

#include "NewsItem.h"
#include "NewsManager.h"
#include "NewsModule.h"
#include "NewsStore.h"

CNewsInterface* CNewsInterface::singelNewsInterface = nullptr;
std::mutex CNewsInterface::m_lock;

namespace {

std::string Text(const char* text) { return text ? text : ""; }

// CoCreateGuid's counterpart: a random (version 4) UUID's fields.
std::string FreshNewsId() {
  static std::random_device device;
  std::mt19937_64 random(device());
  const std::uint64_t high = random(), low = random();
  std::uint8_t data4[8];
  for (int i = 0; i < 8; ++i) data4[i] = static_cast<std::uint8_t>(low >> (8 * (7 - i)));
  data4[0] = static_cast<std::uint8_t>((data4[0] & 0x3F) | 0x80);
  const auto data3 = static_cast<std::uint16_t>((high & 0x0FFF) | 0x4000);
  return CNewsInterface::FormatNewsId(static_cast<std::uint32_t>(high >> 32), static_cast<std::uint16_t>(high >> 16),
                                      data3, data4);
}

}  // namespace

CNewsInterface* CNewsInterface::GetInstance() {
  std::lock_guard guard(m_lock);
  if (!singelNewsInterface) singelNewsInterface = new CNewsInterface;
  return singelNewsInterface;
}

CNewsInterface::~CNewsInterface() {
  delete newsdesk::Store();
  newsdesk::Store() = nullptr;
  delete newsdesk::TipQueue();
  newsdesk::TipQueue() = nullptr;
  std::lock_guard guard(m_lock);
  if (singelNewsInterface == this) singelNewsInterface = nullptr;
}

std::string CNewsInterface::FormatNewsId(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
                                         const std::uint8_t data4[8]) {
  char id[64];
  std::snprintf(id, sizeof id, "%8X%4X%4X%2X%2X%2X%2X%2X%2X%2X%2X", static_cast<unsigned>(data1),
                static_cast<unsigned>(data2), static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3],
                data4[4], data4[5], data4[6], data4[7]);
  return id;
}

int CNewsInterface::VerifyPStr(const char* text) { return text && *text ? 1 : 0; }

int CNewsInterface::AddNews(int type, const char* title, const char* content, const char* reader, const char* url,
                            const char* classPath, const char* time) {
  CNewsManager* queue = newsdesk::TipQueue();
  if (!queue) return 0;
  if (!VerifyPStr(title) || !VerifyPStr(content) || !VerifyPStr(reader) || !VerifyPStr(classPath) ||
      !VerifyPStr(time))
    return 0;
  if (Text(reader) == "web" && !VerifyPStr(url)) return 0;
  auto* item = new CNewsItem;
  item->SetId(FreshNewsId());
  item->type = type;
  item->SetTitle(title);
  item->SetContent(content);
  item->SetRemindType(reader);
  item->SetUrl(Text(url));
  item->SetClassPath(classPath);
  item->SetOccrueTime(time);
  queue->Add(item);
  if (CNewsStore* store = newsdesk::Store()) store->Insert(item);
  if (queue->GetCount() == 1) queue->ShowTip(0);
  return 1;
}

int CNewsInterface::InitNewsInterface(const char* dbPath, const char* account, platform::gui::MessageTarget* owner) {
  // The windows and the store exist once.
  if (newsdesk::TipQueue()) return 1;
  auto* queue = new CNewsManager;
  newsdesk::TipQueue() = queue;
  queue->Create(owner);
  auto* store = new CNewsStore(Text(dbPath));
  newsdesk::Store() = store;
  store->SetUser(Text(account));
  store->RecordManager().Create(owner);
  // A file locked at start gives its unread messages once it is free.
  store->SetLateUnreadHandler([queue](int added) {
    if (added > 0 && queue->GetCount() == added) queue->ShowTip(0);
  });
  store->LoadUnread(queue);
  queue->ShowTip(0);
  return 1;
}

void CNewsInterface::SetUser(const char* account) {
  if (CNewsStore* store = newsdesk::Store()) store->SetUser(Text(account));
}

void CNewsInterface::BeginNewsBatch() {
  if (CNewsStore* store = newsdesk::Store()) store->BeginBatch();
}

void CNewsInterface::EndNewsBatch() {
  if (CNewsStore* store = newsdesk::Store()) store->EndBatch();
}

int CNewsInterface::HideNewsTip() {
  CNewsManager* queue = newsdesk::TipQueue();
  return queue ? queue->HideTip() : 0;
}

void CNewsInterface::ShowNewsTip() {
  if (CNewsManager* queue = newsdesk::TipQueue()) queue->ShowTipWindow();
}

int CNewsInterface::ShowRecord() {
  CNewsStore* store = newsdesk::Store();
  if (!store) return 0;
  store->LoadAll("");
  store->RecordManager().BuildTree();
  return 1;
}

int CNewsInterface::HideRecord() {
  CNewsStore* store = newsdesk::Store();
  if (!store || !store->RecordManager().RecordDialog().isVisible()) return 0;
  store->RecordManager().RecordDialog().hide();
  return 1;
}

void CNewsInterface::RestoreRecord() {
  if (CNewsStore* store = newsdesk::Store()) store->RecordManager().RecordDialog().show();
}

void CNewsInterface::HoldNewsTip(bool hold) {
  if (CNewsManager* queue = newsdesk::TipQueue()) queue->HoldTip(hold);
}
