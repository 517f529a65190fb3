#include "NewsHandoff.h"

#include <utility>

namespace {

AddNewsHandler& Installed() {
  static AddNewsHandler handler;
  return handler;
}

}  // namespace

AddNewsHandler SetAddNewsHandler(AddNewsHandler handler) { return std::exchange(Installed(), std::move(handler)); }

int HandOverNews(int type, const char* title, const char* content, const char* remindType, const char* url,
                 const char* classPath, const char* time) {
  const AddNewsHandler& handler = Installed();
  return handler ? handler(type, title, content, remindType, url, classPath, time) : 0;
}
