#pragma once
// Where the reply parser hands server messages (its mode 1). The message
// component installs its AddNews here once it exists; until then messages
// are dropped.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// type, title, content, remindType, url, class, time (code page 936 texts).
using AddNewsHandler = std::function<int(int, const char*, const char*, const char*, const char*, const char*,
                                         const char*)>;

// Returns the previous handler; an empty one drops messages again.
AddNewsHandler SetAddNewsHandler(AddNewsHandler handler);

int HandOverNews(int type, const char* title, const char* content, const char* remindType, const char* url,
                 const char* classPath, const char* time);

// One server message as a reply carries it (code page 936 texts).
struct NEWS_MESSAGE {
  int type = 11;
  std::string title, content, remindType, url, classPath, time;
};
int HandOverNews(const NEWS_MESSAGE& message);

// Replies that may carry server messages (code page 936 XML): read for their
// messages by the thread that keeps them (a worker), which is where the time
// a large reply takes is spent, and kept until the GUI thread hands them to
// the message component. Any thread may keep one. What is kept is bounded by
// the bytes of its messages (kKeptNewsBytes): beyond it the oldest replies
// are dropped, each with a line in the application log.
void KeepReplyForNews(const std::string& reply);
inline constexpr std::size_t kKeptNewsBytes = 64u << 20;
// Sets the bound (tests); answers the one before.
std::size_t SetKeptNewsByteLimit(std::size_t bytes);
// The messages of each reply kept, in order.
std::vector<std::vector<NEWS_MESSAGE>> TakeRepliesForNews();

// GUI thread: hands the kept messages over (HandOverNews) for about `slice`,
// each reply's between beginReply and endReply (one batch, even when it takes
// several calls); false when some are left for the next call. The kept
// replies are taken once those taken before are all handed over.
bool HandOverKeptNewsSlice(const std::function<void()>& beginReply, const std::function<void()>& endReply,
                           std::chrono::milliseconds slice);
// Drops what was taken over and not handed over yet, closing an open batch;
// the application log counts the messages dropped.
void DropKeptNews(const std::function<void()>& endReply);
