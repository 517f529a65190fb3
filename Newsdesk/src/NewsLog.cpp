#include "NewsLog.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "NewsLogLine.h"

namespace newsdesk {
namespace {

// The store's writing thread logs too: one line at a time, never while the
// writer is being replaced.
std::mutex& WriterLock() {
  static std::mutex lock;
  return lock;
}

NewsLogWriter& Writer() {
  static NewsLogWriter writer;
  return writer;
}

}  // namespace

void SetNewsLogWriter(NewsLogWriter writer) {
  std::lock_guard guard(WriterLock());
  Writer() = std::move(writer);
}

void NewsLog(int level, const std::string& text) {
  std::lock_guard guard(WriterLock());
  if (const NewsLogWriter& writer = Writer()) {
    writer(level, text);
    return;
  }
  // The text is data, never a format.
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace newsdesk
