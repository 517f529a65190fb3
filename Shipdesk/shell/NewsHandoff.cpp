#include "NewsHandoff.h"

#include <deque>
#include <mutex>
#include <utility>

#include "XmlTask.h"

namespace {

AddNewsHandler& Installed() {
  static AddNewsHandler handler;
  return handler;
}

struct KeptReplies {
  std::mutex lock;
  std::deque<std::vector<NEWS_MESSAGE>> replies;
};

KeptReplies& Kept() {
  static KeptReplies kept;
  return kept;
}

constexpr std::size_t kMostKeptReplies = 16;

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

void KeepReplyForNews(const std::string& reply) {
  // Read outside the lock: it is the long part.
  std::vector<NEWS_MESSAGE> messages = ReadReplyMessages(reply);
  if (messages.empty()) return;
  KeptReplies& kept = Kept();
  std::lock_guard guard(kept.lock);
  kept.replies.push_back(std::move(messages));
  if (kept.replies.size() > kMostKeptReplies) kept.replies.pop_front();
}

std::vector<std::vector<NEWS_MESSAGE>> TakeRepliesForNews() {
  KeptReplies& kept = Kept();
  std::lock_guard guard(kept.lock);
  std::vector<std::vector<NEWS_MESSAGE>> taken(std::make_move_iterator(kept.replies.begin()),
                                               std::make_move_iterator(kept.replies.end()));
  kept.replies.clear();
  return taken;
}

bool HandOverKeptNewsSlice(const std::function<void()>& beginReply, const std::function<void()>& endReply,
                           std::chrono::milliseconds slice) {
  HandOver& pending = Pending();
  for (std::vector<NEWS_MESSAGE>& messages : TakeRepliesForNews()) pending.replies.push_back(std::move(messages));
  const auto deadline = std::chrono::steady_clock::now() + slice;
  while (!pending.replies.empty()) {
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
  return true;
}

void DropKeptNews(const std::function<void()>& endReply) {
  HandOver& pending = Pending();
  if (pending.batchOpen) endReply();
  pending = HandOver{};
  TakeRepliesForNews();
}
