#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

using platform::AnsiToUtf16;
using platform::AnsiToUtf8Text;
using platform::Utf16ToAnsi;
using platform::Utf16ToUtf8;
using platform::Utf8ToAnsiText;
using platform::Utf8ToUtf16;

struct RoundTrip {
  const char* name;
  std::string ansi;  // code page 936 bytes
  std::string utf8;
};

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodePageRoundTrip, ConvertsBothWays) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(AnsiToUtf8Text(c.ansi), c.utf8);
  EXPECT_EQ(Utf8ToAnsiText(c.utf8), c.ansi);
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(c.ansi)), c.ansi);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.utf8)), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodePageRoundTrip,
    ::testing::Values(RoundTrip{"empty", "", ""}, RoundTrip{"ascii", "FvOption.cfg=1", "FvOption.cfg=1"},
                      RoundTrip{"chinese", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
                      RoundTrip{"euro_sign", "\x80", "\xE2\x82\xAC"},
                      RoundTrip{"mixed", "a\xBD\xE2\xCB\xF8z", "a\xE8\xA7\xA3\xE9\x94\x81z"},
                      RoundTrip{"trail_byte_is_backslash", "\x81\x5C", "\xE4\xB9\x97"}),
    [](const auto& info) { return info.param.name; });

TEST(CodePage, Utf16CarriesChineseTextToAnsi) {
  EXPECT_EQ(Utf16ToAnsi(u"\u89E3\u9501"), "\xBD\xE2\xCB\xF8");  // 解锁
  EXPECT_EQ(AnsiToUtf16("\xBD\xE2\xCB\xF8"), u"\u89E3\u9501");
}

struct Malformed {
  const char* name;
  std::string input;
  std::string expected;
};

class Utf8ToAnsiMalformed : public ::testing::TestWithParam<Malformed> {};

// Bytes that do not decode and characters code page 936 lacks both end as the
// default character; nothing crashes, and nothing but Unicode's language tags
// (see NarrowConversionsAgreeWithTheWayThroughUtf16) is dropped.
TEST_P(Utf8ToAnsiMalformed, UsesTheDefaultCharacter) {
  EXPECT_EQ(Utf8ToAnsiText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Utf8ToAnsiMalformed,
    ::testing::Values(Malformed{"stray_continuation", "a\x80z", "a?z"},
                      Malformed{"invalid_byte", "\xFF", "?"},
                      Malformed{"truncated_sequence", "\xE4\xB8", "?"},
                      Malformed{"overlong_slash", "\xC0\xAF", "??"},
                      Malformed{"encoded_surrogate", "\xED\xA0\x80", "???"},
                      Malformed{"emoji_outside_bmp", "x\xF0\x9F\x98\x80y", "x?y"},
                      Malformed{"thai_letter", "\xE0\xB8\x81", "?"},
                      Malformed{"embedded_nul_kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return info.param.name; });

TEST(CodePage, AnsiBytesThatDoNotDecodeBecomeQuestionMarks) {
  EXPECT_EQ(AnsiToUtf16("ab\x81"), u"ab?");           // lead byte without trail byte
  EXPECT_EQ(AnsiToUtf16("\x81\x20z"), u"?\u0020z");  // lead byte with an invalid trail
}

TEST(CodePage, LoneSurrogatesBecomeReplacementCharacters) {
  const std::u16string lone = {u'a', char16_t(0xD800), u'b'};
  EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf16ToAnsi(lone), "a?b");
}

TEST(CodePage, LongTextsConvertWhole) {
  std::string ansi;
  for (int i = 0; i < 100000; ++i) ansi += "\xD6\xD0x";
  EXPECT_EQ(Utf8ToAnsiText(AnsiToUtf8Text(ansi)), ansi);
}

}  // namespace

namespace {

// The narrow conversions go straight between UTF-8 and code page 936; they
// must give what the way through UTF-16 gives, for every character and for
// every malformed form.
TEST(CodePage, NarrowConversionsAgreeWithTheWayThroughUtf16) {
  std::string everyBmpCharacter;
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    everyBmpCharacter += Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
  }
  const std::vector<std::string> utf8Texts = {
      everyBmpCharacter, "\xEF\xBB\xBF" "bom first", "x\xF0\x9F\x98\x80y", "\xEF\xBF\xBD", "a\x80z",
      "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "\xE4\xB8", "\xE4\xB8\xAD\xFF\xE4\xB8\xAD", "",
      // a flag of emoji: a black flag and language tags, which both ways drop
      "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xBF!", std::string("\0\xF3\xA0\x80\x80", 5)};
  for (const std::string& text : utf8Texts) {
    EXPECT_EQ(Utf8ToAnsiText(text), Utf16ToAnsi(Utf8ToUtf16(text))) << text.size() << " bytes";
  }
  EXPECT_EQ(Utf8ToAnsiText("a\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF" "b"), "ab");
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("a\xF3\xA0\x81\xA7" "b"));
  std::string everyPair;
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int trail = 0; trail < 0x100; ++trail) {
      const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(AnsiToUtf8Text(pair), Utf16ToUtf8(AnsiToUtf16(pair))) << lead << " " << trail;
      everyPair += pair;
    }
  }
  for (const std::string& text : {everyPair, std::string("\x81"), std::string("a\xFF" "b\x81")}) {
    EXPECT_EQ(AnsiToUtf8Text(text), Utf16ToUtf8(AnsiToUtf16(text))) << text.size() << " bytes";
  }
}

}  // namespace

namespace {

// Texts that come back from code page 936 unchanged, with ASCII bytes in the
// 936 form only where the text has ASCII: the order import writes them
// without converting them.
TEST(CodePage, TextsThatSurviveCodePage936) {
  EXPECT_TRUE(platform::Utf8SurvivesAnsi(""));
  EXPECT_TRUE(platform::Utf8SurvivesAnsi("abc \"\\\n"));
  EXPECT_TRUE(platform::Utf8SurvivesAnsi("中文 mixed"));
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("乗"));        // its second byte in 936 is "\\"
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("€"));        // one byte in 936
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("中ก"));      // 936 lacks the Thai letter
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("x\xF0\x9F\x98\x80"));
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("\xEF\xBF\xBD"));
  EXPECT_FALSE(platform::Utf8SurvivesAnsi("\xE4\xB8"));  // malformed
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string text = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
    if (!platform::Utf8SurvivesAnsi(text)) continue;
    const std::string ansi = Utf8ToAnsiText(text);
    ASSERT_EQ(ansi.size(), 2u) << static_cast<unsigned>(cp);
    ASSERT_GE(static_cast<unsigned char>(ansi[1]), 0x80u) << static_cast<unsigned>(cp);
    ASSERT_EQ(AnsiToUtf8Text(ansi), text) << static_cast<unsigned>(cp);
  }
}

TEST(CodePage, AppendingConversionsKeepWhatIsThere) {
  std::string ansi = "x";
  platform::AppendUtf8ToAnsiText("\xE4\xB8\xAD", ansi);
  platform::AppendUtf8ToAnsiText("\xE4\xB8", ansi);  // malformed: the way through UTF-16
  EXPECT_EQ(ansi, "x\xD6\xD0?");
  std::string text = "y";
  platform::AppendAnsiToUtf8Text("\xD6\xD0\x81", text);
  EXPECT_EQ(text, "y\xE4\xB8\xAD?");
}

}  // namespace
