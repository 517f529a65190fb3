#include "Replykit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "ReplyScanner.h"
#include "platform/XmlGuard.h"

namespace {

// Copies at most size-1 bytes and always terminates inside the field.
void CopyCut(char* field, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// "1" or "true" grants, "0" or "false" refuses; anything else is unreadable.
int FlagValue(const std::string& text) {
  if (text == "1" || text == "true") return 1;
  if (text == "0" || text == "false") return 0;
  return -1;
}

}  // namespace

bool RK_ParseXml(const char* text, XML_RESPONSE* response) {
  if (!text || !response || !platform::XmlWithinLimits(text)) return false;
  const auto reply = replykit::ScanReply(text);
  if (!reply) return false;
  const auto flagText = reply->First("flag");
  const int flag = flagText ? FlagValue(*flagText) : -1;
  if (flag < 0) return false;
  response->success = static_cast<char>(flag);
  CopyCut(response->code, sizeof response->code, reply->First("code").value_or(""));
  CopyCut(response->message, sizeof response->message, reply->First("message").value_or(""));
  return true;
}

bool RK_ParseVersion(const char* text, VERSION_INFO* info) {
  if (!text || !info || !platform::XmlWithinLimits(text)) return false;
  const auto reply = replykit::ScanReply(text);
  if (!reply) return false;
  const auto version = reply->First("version");
  const auto package = reply->First("package");
  // A version or address cut to fit would name another release: refuse it.
  if (!version || !package || version->empty() || package->empty() || version->size() >= sizeof info->version ||
      package->size() >= sizeof info->package) {
    return false;
  }
  CopyCut(info->version, sizeof info->version, *version);
  CopyCut(info->package, sizeof info->package, *package);
  return true;
}

bool RK_ParsePackageDigest(const char* text, PACKAGE_DIGEST* digest) {
  if (!text || !digest) return false;
  const auto reply = replykit::ScanReply(text);
  if (!reply) return false;
  const auto sha256 = reply->First("sha256");
  if (!sha256 || sha256->size() != sizeof digest->sha256 - 1) return false;
  for (const char c : *sha256) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  for (std::size_t i = 0; i < sha256->size(); ++i) {
    digest->sha256[i] = static_cast<char>(std::tolower(static_cast<unsigned char>((*sha256)[i])));
  }
  digest->sha256[sha256->size()] = '\0';
  return true;
}

bool RK_ParseOfferSignature(const char* text, OFFER_SIGNATURE* signature) {
  if (!text || !signature || !platform::XmlWithinLimits(text)) return false;
  const auto reply = replykit::ScanReply(text);
  if (!reply) return false;
  const auto base64 = reply->First("signature");
  if (!base64 || base64->empty() || base64->size() >= sizeof signature->base64) return false;
  CopyCut(signature->base64, sizeof signature->base64, *base64);
  return true;
}
