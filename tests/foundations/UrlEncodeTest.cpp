#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UrlEncode.h"
#include "platform/CodePage.h"

namespace {

struct Case {
  const char* input;
  std::string expected;
};

TEST(URLEncode, EscapesTheReservedSetAndBytesOutside33To122) {
  const std::vector<Case> cases = {
      {"a b", "a%20b"},
      {"+", "%2B"},
      {"~", "%7E"},
      {"\xD6\xD0", "%D6%D0"},  // 中 in code page 936
      {"-._'", "-._'"},
      {"\"<>%\\^[]`+$,@:;/!#?=&*()", "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26%2A%28%29"},
      {"{|}\x7F\x01", "%7B%7C%7D%7F%01"},
      {"", ""},
      {nullptr, ""},
  };
  CURLEncode encoder;
  for (const Case& c : cases) EXPECT_EQ(encoder.Encode(c.input), c.expected) << (c.input ? c.input : "null");
}

TEST(URLEncode, OnlyLettersDigitsApostropheHyphenFullStopAndUnderscoreStay) {
  CURLEncode encoder;
  for (int value = 1; value < 256; ++value) {
    const auto c = static_cast<unsigned char>(value);
    const bool stays = std::isalnum(c) || std::strchr("'-._", c);
    EXPECT_EQ(encoder.NeedsEscape(c), !stays) << value;
    const char text[2] = {static_cast<char>(c), '\0'};
    EXPECT_EQ(encoder.Encode(text), stays ? std::string(1, static_cast<char>(c)) : encoder.EncodeChar(c));
  }
}

TEST(URLEncode, HexIsTwoUpperCaseDigits) {
  CURLEncode encoder;
  EXPECT_EQ(encoder.ToHex(0x0A), "0A");
  EXPECT_EQ(encoder.ToHex(0), "00");
  EXPECT_EQ(encoder.ToHex(0xFF), "FF");
  EXPECT_EQ(encoder.EncodeChar(' '), "%20");
  EXPECT_EQ(encoder.EncodeChar(0xAB), "%AB");
}

TEST(UrlEncodeUtf8, FormEncodesTheUtf8OfAnsiText) {
  const std::string zhong = platform::Utf8ToAnsiText("中");
  const std::vector<Case> cases = {
      {"a b", "a+b"},
      {zhong.c_str(), "%E4%B8%AD"},
      {"-", "%2D"},
      {".", "%2E"},
      {"_*~", "%5F%2A%7E"},
      {"Az09", "Az09"},
      {"1B2M2Y8AsgTpgAmY7PhCfg==", "1B2M2Y8AsgTpgAmY7PhCfg%3D%3D"},
      {"a+/", "a%2B%2F"},
      {"", ""},
      {nullptr, ""},
      // Bytes code page 936 cannot decode take its default character "?".
      {"\xFF", "%3F"},
      {"a\xD6", "a%3F"},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlEncodeUtf8(c.input), c.expected) << (c.input ? c.input : "null");
}

}  // namespace
