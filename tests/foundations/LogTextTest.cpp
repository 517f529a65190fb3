// What a log line may carry: session ids masked, control bytes escaped.
#include <gtest/gtest.h>

#include <string>

#include "LogText.h"
#include "platform/CodePage.h"

namespace {

TEST(MaskSessionIds, HidesEverySidElementAndAddressValue) {
  const struct {
    const char* label;
    std::string text;
    std::string masked;
  } cases[] = {
      {"no sid", "<response><result>false</result></response>", "<response><result>false</result></response>"},
      {"bare element", "<r><sid>0123456789abcdef</sid><remark>r</remark></r>",
       "<r><sid>***</sid><remark>r</remark></r>"},
      {"attribute", "<sid kind=\"session\">S</sid>", "<sid kind=\"session\">***</sid>"},
      {"blank before >", "<sid >S</sid >", "<sid >***</sid >"},
      {"line break in the tag", "<sid\n\tkind='a'>S</sid\n>", "<sid\n\tkind='a'>***</sid\n>"},
      {"prefix", "<ns:sid>S</ns:sid>", "<ns:sid>***</ns:sid>"},
      {"upper case", "<SID>S</SID>", "<SID>***</SID>"},
      {"empty", "<sid></sid>", "<sid>***</sid>"},
      {"two", "<sid>A</sid>x<sid a='1'>B</sid>", "<sid>***</sid>x<sid a='1'>***</sid>"},
      {"unclosed hides the rest", "<r><sid>SECRET<remark>x</remark>", "<r><sid>***"},
      {"start tag cut short", "<r><sid kind=\"SECRET", "<r><sid***"},
      {"self-closed has no content", "<sid/><sid a='1' /><a>t</a>", "<sid/><sid a='1' /><a>t</a>"},
      {"other names kept", "<sidx>a</sidx><xsid>b</xsid><ns:side>c</ns:side>",
       "<sidx>a</sidx><xsid>b</xsid><ns:side>c</ns:side>"},
      {"query value", "http://h/p?act=direct&sid=S3CR3T&mailno=1", "http://h/p?act=direct&sid=***&mailno=1"},
      {"first key", "http://h/p?sid=S3CR3T", "http://h/p?sid=***"},
      {"up to a fragment", "http://h/p?sid=S#top", "http://h/p?sid=***#top"},
      {"up to a blank", "url=http://h/?SID=S next", "url=http://h/?SID=*** next"},
      {"quoted attribute", "<session sid=\"S\" a='b'/>", "<session sid=\"***\" a='b'/>"},
      {"form body", "sid=S&act=refresh", "sid=***&act=refresh"},
      {"empty value kept", "?sid=&a=1", "?sid=&a=1"},
      {"other keys kept", "?basid=1&sidx=2&my_sid=3", "?basid=1&sidx=2&my_sid=3"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSessionIds(c.text), c.masked) << c.label;
}

TEST(EscapeControlBytes, WritesEveryControlByteAsAnEscape) {
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain text 100% <a>", "plain text 100% <a>"},
      {"a\r\nb", "a\\r\\nb"},
      {"\n[ER]forged", "\\n[ER]forged"},
      {"t\tab", "t\\tab"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31m\x7f\x1f", "\\x1B[31m\\x7F\\x1F"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.escaped) << c.escaped;
  // Double-byte characters pass whole.
  const std::string chinese = platform::Utf8ToAnsiText("订单号：张三");
  EXPECT_EQ(EscapeControlBytes(chinese), chinese);
}

}  // namespace
