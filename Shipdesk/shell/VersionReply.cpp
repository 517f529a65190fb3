#include "VersionReply.h"

#include <algorithm>
#include <memory>

#include "Replykit.h"
#include "TextUtils.h"

namespace {

bool IsPlainNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

BOOL ReadVersionReply(const char* reply, VERSION_OFFER& offer) {
  if (!reply) return FALSE;
  CString converted = reply;
  Utf8ToAnsi(converted);
  // Records of the sizes the library fills, zero-filled.
  auto status = std::make_unique<XML_RESPONSE>();
  if (!RK_ParseXml(reply, status.get()) || !status->success) return FALSE;
  auto version = std::make_unique<VERSION_INFO>();
  if (!RK_ParseVersion(converted.c_str(), version.get())) return FALSE;
  auto digest = std::make_unique<PACKAGE_DIGEST>();
  auto asSent = std::make_unique<VERSION_INFO>();
  auto signature = std::make_unique<OFFER_SIGNATURE>();
  offer.version = version->version;
  offer.packageUrl = version->package;
  offer.digest = RK_ParsePackageDigest(converted.c_str(), digest.get()) ? digest->sha256 : "";
  offer.signedVersion = RK_ParseVersion(reply, asSent.get()) ? asSent->version : "";
  offer.signature = RK_ParseOfferSignature(reply, signature.get()) ? signature->base64 : "";
  return TRUE;
}

namespace update {

CString PackageFileName(const CString& url) {
  const std::size_t slash = url.rfind('/');
  CString name = slash == CString::npos ? url : url.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !std::all_of(name.begin(), name.end(), IsPlainNameChar)) {
    return {};
  }
  return name;
}

}  // namespace update
