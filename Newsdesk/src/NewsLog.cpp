#include "NewsLog.h"

#include <cstdio>
#include <utility>

#include "NewsLogLine.h"

namespace newsdesk {
namespace {

NewsLogWriter& Writer() {
  static NewsLogWriter writer;
  return writer;
}

}  // namespace

void SetNewsLogWriter(NewsLogWriter writer) { Writer() = std::move(writer); }

void NewsLog(int level, const std::string& text) {
  if (const NewsLogWriter& writer = Writer()) {
    writer(level, text);
    return;
  }
  // The text is data, never a format.
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace newsdesk
