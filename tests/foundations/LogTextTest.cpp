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
      // The other ways a line writes a sid and its value.
      {"blanks around =", "sid = S3CR3T next", "sid = *** next"},
      {"JSON member", "{\"user\":\"u\",\"sid\":\"S3CR3T\",\"n\":1}", "{\"user\":\"u\",\"sid\":\"***\",\"n\":1}"},
      {"JSON member with blanks", "{\"sid\" : \"S3 CR3T\"}", "{\"sid\" : \"***\"}"},
      {"JSON inside a JSON string", "\"{\\\"sid\\\":\\\"S3CR3T\\\"}\"", "\"{\\\"sid\\\":\\\"***\\\"}\""},
      {"percent-encoded =", "next=%2Fp%3Fsid%3DS3CR3T%26a%3D1", "next=%2Fp%3Fsid%3D***%26a%3D1"},
      {"percent-encoded =, lower case", "u=sid%3dS3CR3T", "u=sid%3d***"},
      {"HTML-escaped element", "&lt;r&gt;&lt;sid&gt;S3CR3T&lt;/sid&gt;&lt;/r&gt;", "&lt;r&gt;&lt;sid&gt;***&lt;/sid&gt;&lt;/r&gt;"},
      {"HTML-escaped element with attribute", "&lt;sid kind=&quot;a&quot;&gt;S&lt;/sid&gt;", "&lt;sid kind=&quot;a&quot;&gt;***&lt;/sid&gt;"},
      {"HTML-escaped quoted value", "sid=&quot;S3CR3T&quot;", "sid=&quot;***&quot;"},
      {"colon", "sid:S3CR3T;", "sid:***;"},
      {"colon and blank", "SID: S3CR3T", "SID: ***"},
      {"up to a comma", "sid=S,user=u", "sid=***,user=u"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSessionIds(c.text), c.masked) << c.label;
}

// An id the process was given is masked whole wherever it stands, in each
// encoding, even where no name says what it is and where a blank or an "&"
// inside it would end a value.
TEST(MaskSessionIds, HidesARememberedIdWholeInEveryEncoding) {
  RememberSessionId("SEC RET16");
  RememberSessionId("A&B<\"'/\\9z");
  const struct {
    const char* label;
    std::string text;
    std::string masked;
  } cases[] = {
      {"a blank inside, after sid=", "sid=SEC RET16", "sid=***"},
      {"a blank inside, in an address", "GET /p?sid=SEC RET16&a=1 HTTP", "GET /p?sid=***&a=1 HTTP"},
      {"without a name", "tab: SEC RET16.", "tab: ***."},
      {"percent-encoded blank", "sid=SEC%20RET16&a=1", "sid=***&a=1"},
      {"form-encoded blank", "sid=SEC+RET16", "sid=***"},
      {"a part of it stays", "SEC RET1 RET16", "SEC RET1 RET16"},
      {"& inside", "sid=A&B<\"'/\\9z&a=1", "sid=***&a=1"},
      {"percent-encoded", "sid=A%26B%3C%22%27%2F%5C9z&a=1", "sid=***&a=1"},
      {"percent-encoded, lower case", "sid=A%26B%3c%22%27%2f%5c9z", "sid=***"},
      {"HTML-escaped", "v=A&amp;B&lt;&quot;&#39;/\\9z!", "v=***!"},
      {"JSON-escaped", "{\"sid\":\"A&B<\\\"'\\/\\\\9z\"}", "{\"sid\":\"***\"}"},
      {"twice", "SEC RET16 SEC RET16", "*** ***"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSessionIds(c.text), c.masked) << c.label;
  // Too short to be told from other text: only a name before it masks it.
  RememberSessionId("abc");
  EXPECT_EQ(MaskSessionIds("abc sid=abc"), "abc sid=***");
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
