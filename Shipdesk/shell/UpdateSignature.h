#pragma once
// Whether an update offer is signed with the provisioned update key: an
// Ed25519 signature (RFC 8032, pure) over "<version>\n<name>\n<sha256>",
// checked by libsodium. No Qt: the fuzz target and the simulator's tests
// run it on any bytes.

#include <string>

namespace update {

enum class OfferCheck {
  Signed,              // the signature verifies with the key
  NoKey,               // no update key is provisioned
  MalformedKey,        // the key is not Base64 of 32 bytes
  NoSignature,         // the reply carries none
  MalformedSignature,  // not Base64
  WrongLength,         // Base64 of anything but 64 bytes
  BadSignature,        // does not verify: another key, or the offer changed after signing
};

// The text the signature covers: the version and the package file name as
// the reply names them and the digest in lower case, joined by "\n".
std::string SignedOfferText(const std::string& version, const std::string& packageName,
                            const std::string& sha256Hex);

// Checks `signatureBase64` over SignedOfferText with the public key whose
// Base64 is `keyBase64`. Base64 is the standard alphabet with its padding.
OfferCheck VerifyOffer(const std::string& keyBase64, const std::string& version, const std::string& packageName,
                       const std::string& sha256Hex, const std::string& signatureBase64);

// A few words for the log line.
const char* OfferCheckText(OfferCheck check);

}  // namespace update
