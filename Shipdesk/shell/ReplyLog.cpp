#include "ReplyLog.h"

#include "LogText.h"
#include "LoginTypes.h"

std::string ReplyForLog(std::string_view reply) {
  std::string text = MaskSessionIds(reply);
  if (text.size() <= kLoggedReplyMax) return text;
  const std::size_t whole = reply.size();
  text.resize(AnsiPrefixLength(text.c_str(), kLoggedReplyMax));
  return text + "...(" + std::to_string(whole) + " bytes)";
}
