// Any bytes as a login reply on its way to the parser and the log: cut to
// its markup, and made into the text the log gets. A session id the process
// was given never comes out as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "LogText.h"
#include "ReplyLog.h"
#include "ReplyMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string sessionId = [] {
    const std::string id = "SEC RET&16";
    RememberSessionId(id);
    return id;
  }();
  const std::string reply(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(MaskSessionIds(reply).find(sessionId) == std::string::npos);

  const CString markup = MarkupOnly(reply);
  if (!markup.empty()) {
    FUZZ_CHECK(markup.back() == '>');
    FUZZ_CHECK(reply.find(markup) != std::string::npos);
  }
  const std::size_t open = reply.find('<');
  const std::size_t close = reply.rfind('>');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    FUZZ_CHECK(markup == reply.substr(open, close - open + 1));
  }

  volatile std::size_t logged = ReplyForLog(reply).size() + ReplyForLog(markup).size();
  (void)logged;
  return 0;
}
