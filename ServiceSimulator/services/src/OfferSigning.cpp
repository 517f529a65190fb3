// The simulator's offer signatures, through libsodium.
#include "OfferSigning.h"

#include <sodium.h>

#include <array>
#include <string_view>

namespace sim {
namespace {

// TEST KEYS ONLY. Their secret halves are public in this repository, so
// nothing signed with them may ever be trusted outside tests. The shipped
// provisioning.ini carries the first one's public key so the client can be
// tried against the simulator; a deployment replaces UpdateKey with the
// company's own.
constexpr std::array<unsigned char, crypto_sign_SEEDBYTES> kTestSeed = {
    0xa3, 0xe4, 0xdc, 0x63, 0x6a, 0x72, 0x0c, 0x11, 0xca, 0x20, 0xd9, 0xbe, 0xa3, 0x0f, 0x0d, 0x8b,
    0x59, 0x95, 0x2e, 0x11, 0x03, 0x5c, 0x35, 0x56, 0x27, 0x2e, 0x6e, 0x80, 0xd6, 0x6a, 0x88, 0xe2};
// A second test key: offers "signed by someone else".
constexpr std::array<unsigned char, crypto_sign_SEEDBYTES> kOtherTestSeed = {
    0x46, 0xe0, 0x3e, 0x4b, 0xf7, 0x37, 0xf1, 0xd9, 0xdb, 0xf8, 0xae, 0x52, 0x3d, 0xdc, 0x2b, 0xf3,
    0x66, 0xe1, 0x83, 0x68, 0x93, 0x44, 0x83, 0x53, 0x59, 0x41, 0xcb, 0xf7, 0x3f, 0xc3, 0x1e, 0x4b};

struct KeyPair {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
};

KeyPair FromSeed(const std::array<unsigned char, crypto_sign_SEEDBYTES>& seed) {
  KeyPair keys{};
  if (sodium_init() >= 0) crypto_sign_seed_keypair(keys.publicKey, keys.secretKey, seed.data());
  return keys;
}

std::string Base64(const unsigned char* bytes, std::size_t length) {
  std::string text(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, length, sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

std::string Signature(const KeyPair& keys, std::string_view text) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       keys.secretKey);
  return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

std::string Base64(const std::string& bytes) {
  return Base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string OfferSignature(const std::string& signatureCase, const std::string& version,
                           const std::string& packageName, const std::string& sha256Hex) {
  static const KeyPair keys = FromSeed(kTestSeed);
  static const KeyPair otherKeys = FromSeed(kOtherTestSeed);
  const auto signedText = [](const std::string& v, const std::string& n, const std::string& d) {
    return v + "\n" + n + "\n" + d;
  };
  const std::string valid = Signature(keys, signedText(version, packageName, sha256Hex));
  // The reply's version, name or digest differ from what was signed.
  if (signatureCase == "version") return Base64(Signature(keys, signedText(version + ".1", packageName, sha256Hex)));
  if (signatureCase == "name") return Base64(Signature(keys, signedText(version, packageName + ".bak", sha256Hex)));
  if (signatureCase == "digest") {
    return Base64(Signature(keys, signedText(version, packageName, std::string(64, '0'))));
  }
  if (signatureCase == "otherkey") return Base64(Signature(otherKeys, signedText(version, packageName, sha256Hex)));
  if (signatureCase == "missing") return "";
  if (signatureCase == "malformed") {
    std::string text = Base64(valid);
    text[10] = '*';
    return text;
  }
  if (signatureCase == "short") return Base64(valid.substr(0, valid.size() - 1));
  if (signatureCase == "long") return Base64(valid + "x");
  return Base64(valid);
}

std::string TestOfferPublicKey() {
  static const KeyPair keys = FromSeed(kTestSeed);
  return Base64(keys.publicKey, sizeof keys.publicKey);
}

}  // namespace sim
