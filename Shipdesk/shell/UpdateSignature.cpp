#include "UpdateSignature.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace update {
namespace {

// The bytes of standard Base64 with padding; nullopt for anything else
// (blanks, another alphabet, missing padding, trailing text).
std::optional<std::vector<unsigned char>> DecodeBase64(const std::string& text) {
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::string SignedOfferText(const std::string& version, const std::string& packageName,
                            const std::string& sha256Hex) {
  std::string digest = sha256Hex;
  std::transform(digest.begin(), digest.end(), digest.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return version + "\n" + packageName + "\n" + digest;
}

OfferCheck VerifyOffer(const std::string& keyBase64, const std::string& version, const std::string& packageName,
                       const std::string& sha256Hex, const std::string& signatureBase64) {
  if (keyBase64.empty()) return OfferCheck::NoKey;
  const auto key = DecodeBase64(keyBase64);
  if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) return OfferCheck::MalformedKey;
  if (signatureBase64.empty()) return OfferCheck::NoSignature;
  const auto signature = DecodeBase64(signatureBase64);
  if (!signature) return OfferCheck::MalformedSignature;
  if (signature->size() != crypto_sign_BYTES) return OfferCheck::WrongLength;
  if (sodium_init() < 0) return OfferCheck::BadSignature;  // the library cannot run: nothing verifies
  const std::string text = SignedOfferText(version, packageName, sha256Hex);
  const bool verified =
      crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                  key->data()) == 0;
  return verified ? OfferCheck::Signed : OfferCheck::BadSignature;
}

const char* OfferCheckText(OfferCheck check) {
  switch (check) {
    case OfferCheck::Signed: return "signed with the update key";
    case OfferCheck::NoKey: return "no update key is provisioned (UpdateKey)";
    case OfferCheck::MalformedKey: return "the provisioned update key is not Base64 of 32 bytes";
    case OfferCheck::NoSignature: return "the offer carries no signature";
    case OfferCheck::MalformedSignature: return "the offer's signature is not Base64";
    case OfferCheck::WrongLength: return "the offer's signature is not 64 bytes long";
    case OfferCheck::BadSignature: return "the offer's signature does not verify with the update key";
  }
  return "unknown";
}

}  // namespace update
