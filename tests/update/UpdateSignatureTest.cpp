// The offer signature on its own: which texts verify with which key, and
// that an offer signed the way ServiceSimulator/README.md tells (the
// openssl command line) verifies here.
#include <gtest/gtest.h>
#include <sodium.h>

#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include "UpdateSignature.h"

namespace {

using update::OfferCheck;

// A fresh random pair for each object, made by the constructor; sodium_init must have succeeded
// before one is built.
struct KeyPair {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  KeyPair() { crypto_sign_keypair(publicKey, secretKey); }
};

std::string Base64(const std::string& bytes) {
  // The macro counts the terminating NUL: 64 signature bytes need 88 characters plus one, so the
  // buffer starts at 89.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // Drops that NUL, which would otherwise stay part of the string and break concatenation and
  // comparison; Base64 text holds no other.
  text.resize(text.find('\0'));
  return text;
}

// Takes the length explicitly because key and signature bytes may include zero, where a C string
// would end early.
std::string Raw(const unsigned char* bytes, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Returns the raw 64 bytes, not Base64, so that the cases can cut, extend or alter them before
// encoding.
std::string Sign(const KeyPair& keys, const std::string& text) {
  unsigned char signature[crypto_sign_BYTES];
  // The length output may be null, as a detached Ed25519 signature has a fixed size.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       keys.secretKey);
  return Raw(signature, sizeof signature);
}

const std::string kVersion = "1.2.0.0";
const std::string kName = "ShipdeskSetup.exe";
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(UpdateSignature, TheSignedTextIsVersionNameAndLowerCaseDigestOnLines) {
  // Newlines stand only between the fields, with none after the digest; a signer that adds one
  // signs a different text.
  EXPECT_EQ(update::SignedOfferText("1.2.0.0", "a.exe", "ABCDEF"), "1.2.0.0\na.exe\nabcdef");
}

TEST(UpdateSignature, OnlyTheOfferSignedWithTheKeyVerifies) {
  // Gives 0 the first time, 1 when the library is already initialised and -1 on failure, hence not
  // a comparison with 0.
  ASSERT_GE(sodium_init(), 0);
  const KeyPair keys;
  const KeyPair others;
  const std::string key = Base64(Raw(keys.publicKey, sizeof keys.publicKey));
  const std::string text = update::SignedOfferText(kVersion, kName, kDigest);
  const std::string signature = Sign(keys, text);
  std::string flipped = signature;
  // Changes one bit but keeps the 64 bytes, so the case gets past the length check and fails in
  // the verification itself.
  flipped[17] = static_cast<char>(flipped[17] ^ 0x01);
  std::string padless = Base64(signature);
  // 64 bytes are 21 groups of three and one left over, so the text ends in "=="; erasing from the
  // first '=' leaves 86 of 88 characters.
  padless.erase(padless.find('='));
  // Each row departs from the valid one in a single respect. 65 bytes also encode to 88
  // characters, so that row's length shows only after decoding.
  const struct {
    const char* label;
    std::string key;
    // What the client is told, which may differ from what was signed.
    std::string version, name, digest;
    std::string signature;  // Base64 as the reply carries it
    OfferCheck expected;
  } cases[] = {
      {"valid", key, kVersion, kName, kDigest, Base64(signature), OfferCheck::Signed},
      {"digest announced in upper case", key, kVersion, kName, "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08",
       Base64(signature), OfferCheck::Signed},
      {"another key", key, kVersion, kName, kDigest, Base64(Sign(others, text)), OfferCheck::BadSignature},
      {"version changed after signing", key, "1.2.0.1", kName, kDigest, Base64(signature), OfferCheck::BadSignature},
      {"name changed after signing", key, kVersion, "ShipdeskSetup.bin", kDigest, Base64(signature),
       OfferCheck::BadSignature},
      {"digest changed after signing", key, kVersion, kName, std::string(64, 'a'), Base64(signature),
       OfferCheck::BadSignature},
      {"one bit of the signature", key, kVersion, kName, kDigest, Base64(flipped), OfferCheck::BadSignature},
      {"missing", key, kVersion, kName, kDigest, "", OfferCheck::NoSignature},
      {"not the Base64 alphabet", key, kVersion, kName, kDigest, "*" + Base64(signature).substr(1),
       OfferCheck::MalformedSignature},
      {"no padding", key, kVersion, kName, kDigest, padless, OfferCheck::MalformedSignature},
      {"a blank inside", key, kVersion, kName, kDigest, Base64(signature).insert(40, " "),
       OfferCheck::MalformedSignature},
      {"text after it", key, kVersion, kName, kDigest, Base64(signature) + "AAAA=", OfferCheck::MalformedSignature},
      {"63 bytes", key, kVersion, kName, kDigest, Base64(signature.substr(0, 63)), OfferCheck::WrongLength},
      {"65 bytes", key, kVersion, kName, kDigest, Base64(signature + "x"), OfferCheck::WrongLength},
      {"no key", "", kVersion, kName, kDigest, Base64(signature), OfferCheck::NoKey},
      {"a key of 31 bytes", Base64(Raw(keys.publicKey, 31)), kVersion, kName, kDigest, Base64(signature),
       OfferCheck::MalformedKey},
      {"a key that is no Base64", "not a key!", kVersion, kName, kDigest, Base64(signature), OfferCheck::MalformedKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(update::VerifyOffer(c.key, c.version, c.name, c.digest, c.signature), c.expected);
  }
}

// The README's way to sign an offer with the openssl command line gives a
// signature this client accepts, with the public key taken out as the
// README says.
TEST(UpdateSignature, AnOfferSignedWithTheOpensslCommandLineVerifies) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Runs one shell command in the temporary folder, where the key and offer files pass from step
  // to step. A failure is recorded but does not stop the test; the output comes back without
  // surrounding whitespace.
  const auto run = [&](const QString& command) {
    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    shell.start("/bin/sh", {"-c", command});
    EXPECT_TRUE(shell.waitForFinished(30000)) << command.toStdString();
    EXPECT_EQ(shell.exitCode(), 0) << command.toStdString() << ": " << shell.readAllStandardError().toStdString();
    return shell.readAllStandardOutput().trimmed().toStdString();
  };
  run("openssl genpkey -algorithm ed25519 -out update-key.pem");
  // The DER form of an Ed25519 public key ends with the 32 raw key bytes, which tail cuts out; -w0
  // keeps the Base64 on one line.
  const std::string key = run("openssl pkey -in update-key.pem -pubout -outform DER | tail -c 32 | base64 -w0");
  // The doubled backslashes leave \n for printf to turn into newlines, giving the same bytes as
  // SignedOfferText, without a final newline.
  const QString offer = QString::fromStdString("printf '%s\\n%s\\n%s' '" + kVersion + "' '" + kName + "' '" + kDigest +
                                               "' > offer.txt");
  run(offer);
  // With -rawin openssl takes the file as the message itself, not as a digest made beforehand. The
  // 88 characters would be wrapped at 76 without -w0.
  const std::string signature = run("openssl pkeyutl -sign -inkey update-key.pem -rawin -in offer.txt | base64 -w0");
  EXPECT_EQ(update::VerifyOffer(key, kVersion, kName, kDigest, signature), OfferCheck::Signed)
      << "key " << key << ", signature " << signature;
  // The same signature with another digest must fail, which shows that the acceptance above
  // depends on the text.
  EXPECT_EQ(update::VerifyOffer(key, kVersion, kName, std::string(64, 'b'), signature), OfferCheck::BadSignature);
}

}  // namespace
