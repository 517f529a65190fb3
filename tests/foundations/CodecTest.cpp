// MD5, Base64 and RC4 against published test vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "Base64.h"
#include "Md5.h"
#include "Rc4.h"

namespace {

std::string Hex(const BYTE* bytes, size_t length) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < length; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 0x0F];
  }
  return hex;
}

struct TextVector {
  std::string input;
  std::string expected;
};

// RFC 1321, appendix A.5.
const std::vector<TextVector> kMd5Suite = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321Suite) {
  for (const TextVector& v : kMd5Suite) {
    EXPECT_EQ(CMd5(v.input).ToString(), v.expected) << '"' << v.input << '"';
    EXPECT_EQ(CMd5(v.input.data(), static_cast<UINT>(v.input.size())).ToString(), v.expected);
  }
}

TEST(Md5, MillionAsFedInUnevenChunks) {
  const std::string chunk(997, 'a');
  CMd5 md5(nullptr, 0);
  size_t fed = 0;
  while (fed < 1000000) {
    const size_t n = std::min(chunk.size(), 1000000 - fed);
    md5.Update(chunk.data(), static_cast<UINT>(n));
    fed += n;
  }
  EXPECT_EQ(md5.ToString(), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, StringConstructorUsesTheWholeSize) {
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(CMd5(withNul).ToString(), CMd5("a\0b", 3).ToString());
  EXPECT_NE(CMd5(withNul).ToString(), CMd5(std::string("a")).ToString());
}

TEST(Md5, DigestIsTheRawFormOfTheHexAndRepeats) {
  CMd5 md5(std::string("abc"));
  const std::string first = md5.ToString();
  EXPECT_EQ(md5.ToString(), first);
  const BYTE* digest = md5.Digest();
  std::string lower = Hex(digest, 16);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower, first);
}

// A digest works on a copy: bytes added afterwards continue the same message,
// whatever the partial block held at the first digest (56 and more bytes need
// an extra padding block).
TEST(Md5, BytesAddedAfterADigestContinueTheMessage) {
  std::string message;
  for (int i = 0; i < 200; ++i) message += static_cast<char>('A' + i % 26);
  const std::string whole = CMd5(message).ToString();
  for (size_t split : {0, 1, 55, 56, 60, 63, 64, 119, 120, 128, 199}) {
    CMd5 md5(message.data(), static_cast<UINT>(split));
    EXPECT_EQ(md5.ToString(), CMd5(message.substr(0, split)).ToString());
    md5.Digest();
    md5.Update(message.data() + split, static_cast<UINT>(message.size() - split));
    EXPECT_EQ(md5.ToString(), whole) << "split at " << split;
  }
}

TEST(Base64, Rfc4648Vectors) {
  const std::vector<TextVector> vectors = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\0\0\0", 3), "AAAA"}, {"\xFB\xFF", "+/8="},
  };
  CBase64 base64;
  for (const TextVector& v : vectors) EXPECT_EQ(base64.Encode(v.input), v.expected) << v.input;
}

TEST(Base64, DigestIsTwentyFourCharactersWithoutTerminator) {
  CMd5 md5(std::string(""));
  char buffer[65];
  std::memset(buffer, '#', sizeof buffer);
  int length = 0;
  CBase64().EncodeDigest(buffer, md5.Digest(), &length);
  EXPECT_EQ(length, 24);
  EXPECT_EQ(std::string(buffer, 24), "1B2M2Y8AsgTpgAmY7PhCfg==");
  EXPECT_EQ(buffer[24], '#');
}

struct Rc4Vector {
  std::string key;
  std::string plain;
  std::string cipherHex;
};

std::string Rc4Hex(const std::string& key, std::string data) {
  Rc4State state{};
  state.enabled = 1;
  Rc4Init(state, key.data(), key.size());
  Rc4Crypt(state, data.data(), data.size());
  return Hex(reinterpret_cast<const BYTE*>(data.data()), data.size());
}

TEST(Rc4, PublishedVectors) {
  const std::vector<Rc4Vector> vectors = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
      // RFC 6229, 40-bit key 0x0102030405: the keystream at offsets 0 and 16.
      {"\x01\x02\x03\x04\x05", std::string(32, '\0'),
       "B2396305F03DC027CCC3524A0A1118A86982944F18FC82D589C403A47A0D0919"},
  };
  for (const Rc4Vector& v : vectors) EXPECT_EQ(Rc4Hex(v.key, v.plain), v.cipherHex) << v.key;
}

TEST(Rc4, ConsecutiveCallsContinueOneKeystream) {
  std::string whole(40000, '\0');  // more than a signed 16-bit count could carry
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i * 7);
  const std::string expected = Rc4Hex("Secret", whole);
  for (size_t split : {0, 1, 13, 20000, 32767, 39999}) {
    Rc4State state{};
    state.enabled = 1;
    Rc4Init(state, "Secret", 6);
    std::string data = whole;
    Rc4Crypt(state, data.data(), split);
    Rc4Crypt(state, data.data() + split, data.size() - split);
    EXPECT_EQ(Hex(reinterpret_cast<const BYTE*>(data.data()), data.size()), expected) << "split " << split;
  }
}

TEST(Rc4, TheSameKeyRestoresTheText) {
  std::string data = "machine-id-0123";
  Rc4State state{};
  state.enabled = 1;
  Rc4Init(state, "Key", 3);
  Rc4Crypt(state, data.data(), data.size());
  EXPECT_NE(data, "machine-id-0123");
  Rc4Init(state, "Key", 3);
  Rc4Crypt(state, data.data(), data.size());
  EXPECT_EQ(data, "machine-id-0123");
}

TEST(Rc4, DisabledStatesAndNullBuffersChangeNothing) {
  Rc4State keyed{};
  keyed.enabled = 1;
  Rc4Init(keyed, "Key", 3);

  struct Case {
    const char* name;
    const void* key;
    size_t keyLength;
  };
  const Case disabling[] = {{"null key", nullptr, 3}, {"empty key", "Key", 0}};
  for (const Case& c : disabling) {
    Rc4State state = keyed;
    Rc4Init(state, c.key, c.keyLength);
    EXPECT_EQ(state.enabled, 0) << c.name;
    EXPECT_EQ(std::memcmp(state.S, keyed.S, sizeof state.S), 0) << c.name;
    std::string data = "plain";
    Rc4Crypt(state, data.data(), data.size());
    EXPECT_EQ(data, "plain") << c.name;
  }

  Rc4State state = keyed;
  state.enabled = 0;
  std::string data = "plain";
  Rc4Crypt(state, data.data(), data.size());
  EXPECT_EQ(data, "plain");

  state = keyed;
  Rc4Crypt(state, nullptr, 10);
  EXPECT_EQ(std::memcmp(&state, &keyed, sizeof state), 0);
}

}  // namespace
