#include "NewsHandoff.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "AppLogger.h"
#include "Logger.h"
#include "XmlTask.h"
#include "platform/CodePage.h"

namespace {

AddNewsHandler& Installed() {
  static AddNewsHandler handler;
  return handler;
}

struct KeptReplies {
  std::mutex lock;
  std::deque<std::vector<NEWS_MESSAGE>> replies;
  std::size_t bytes = 0;
};

KeptReplies& Kept() {
  static KeptReplies kept;
  return kept;
}

std::atomic<std::size_t> g_keptByteLimit{kKeptNewsBytes};

// What a reply's messages hold in memory.
std::size_t BytesOf(const std::vector<NEWS_MESSAGE>& messages) {
  std::size_t bytes = 0;
  for (const NEWS_MESSAGE& m : messages)
    bytes += sizeof m + m.title.size() + m.content.size() + m.remindType.size() + m.url.size() + m.classPath.size() +
             m.time.size();
  return bytes;
}

void LogDropped(const char* utf8Format, std::size_t messages) {
  if (g_pAppLogger)
    g_pAppLogger->LogLevel(1, platform::Utf8ToAnsiText(utf8Format).c_str(), static_cast<unsigned long>(messages));
}

// Replies taken over on the GUI thread and not yet wholly handed over.
struct HandOver {
  std::deque<std::vector<NEWS_MESSAGE>> replies;
  std::size_t next = 0;
  bool batchOpen = false;
};

HandOver& Pending() {
  static HandOver pending;
  return pending;
}

}  // namespace

AddNewsHandler SetAddNewsHandler(AddNewsHandler handler) { return std::exchange(Installed(), std::move(handler)); }

int HandOverNews(int type, const char* title, const char* content, const char* remindType, const char* url,
                 const char* classPath, const char* time) {
  const AddNewsHandler& handler = Installed();
  return handler ? handler(type, title, content, remindType, url, classPath, time) : 0;
}

int HandOverNews(const NEWS_MESSAGE& message) {
  return HandOverNews(message.type, message.title.c_str(), message.content.c_str(), message.remindType.c_str(),
                      message.url.c_str(), message.classPath.c_str(), message.time.c_str());
}

std::size_t SetKeptNewsByteLimit(std::size_t bytes) { return g_keptByteLimit.exchange(bytes); }

void KeepReplyForNews(const std::string& reply) {
  // Read outside the lock: it is the long part.
  std::vector<NEWS_MESSAGE> messages = ReadReplyMessages(reply);
  if (messages.empty()) return;
  const std::size_t bytes = BytesOf(messages), limit = g_keptByteLimit;
  if (bytes > limit) {
    LogDropped("服务器消息过大，未保存，已丢弃：%lu 条", messages.size());
    return;
  }
  KeptReplies& kept = Kept();
  std::lock_guard guard(kept.lock);
  // The GUI thread has not taken the earlier ones: the oldest give way.
  while (!kept.replies.empty() && kept.bytes + bytes > limit) {
    LogDropped("待交消息模块的服务器消息过多，已丢弃较早的：%lu 条", kept.replies.front().size());
    kept.bytes -= BytesOf(kept.replies.front());
    kept.replies.pop_front();
  }
  kept.bytes += bytes;
  kept.replies.push_back(std::move(messages));
}

std::vector<std::vector<NEWS_MESSAGE>> TakeRepliesForNews() {
  KeptReplies& kept = Kept();
  std::lock_guard guard(kept.lock);
  std::vector<std::vector<NEWS_MESSAGE>> taken(std::make_move_iterator(kept.replies.begin()),
                                               std::make_move_iterator(kept.replies.end()));
  kept.replies.clear();
  kept.bytes = 0;
  return taken;
}

bool HandOverKeptNewsSlice(const std::function<void()>& beginReply, const std::function<void()>& endReply,
                           std::chrono::milliseconds slice) {
  HandOver& pending = Pending();
  const auto deadline = std::chrono::steady_clock::now() + slice;
  for (;;) {
    // Taken only once the ones taken before are handed over: what waits
    // stays within the kept replies' bound, and the rest within one take.
    if (pending.replies.empty()) {
      for (std::vector<NEWS_MESSAGE>& messages : TakeRepliesForNews()) pending.replies.push_back(std::move(messages));
      if (pending.replies.empty()) return true;
    }
    const std::vector<NEWS_MESSAGE>& messages = pending.replies.front();
    if (!pending.batchOpen) beginReply();
    pending.batchOpen = true;
    while (pending.next < messages.size()) {
      HandOverNews(messages[pending.next++]);
      if (pending.next % 64 == 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
    endReply();
    pending.batchOpen = false;
    pending.next = 0;
    pending.replies.pop_front();
  }
}

void DropKeptNews(const std::function<void()>& endReply) {
  HandOver& pending = Pending();
  if (pending.batchOpen) endReply();
  std::size_t dropped = 0;
  for (const std::vector<NEWS_MESSAGE>& messages : pending.replies) dropped += messages.size();
  dropped -= pending.next;
  for (const std::vector<NEWS_MESSAGE>& messages : TakeRepliesForNews()) dropped += messages.size();
  pending = HandOver{};
  if (dropped > 0) LogDropped("程序退出，未交给消息模块的服务器消息：%lu 条", dropped);
}
