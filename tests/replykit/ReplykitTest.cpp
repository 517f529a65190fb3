#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Replykit.h"

namespace {

constexpr unsigned char kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 64;

// A record between guard bytes, so any write outside it shows.
template <typename Record>
class Guarded {
 public:
  Guarded() : m_bytes(sizeof(Record) + 2 * kGuardBytes, kGuard) { std::memset(record(), 0, sizeof(Record)); }
  Record* record() { return reinterpret_cast<Record*>(m_bytes.data() + kGuardBytes); }
  const unsigned char* raw() const { return m_bytes.data() + kGuardBytes; }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (m_bytes[i] != kGuard || m_bytes[m_bytes.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }

 private:
  std::vector<unsigned char> m_bytes;
};

struct StatusCase {
  const char* label;
  std::string text;
  bool readable;
  char flag;
  const char* code;
  const char* message;
};

const std::vector<StatusCase>& StatusCases() {
  static const std::vector<StatusCase> cases = {
      {"granted", "<reply><flag>1</flag><code>0</code><message>ok</message></reply>", true, 1, "0", "ok"},
      {"refused", "<reply><flag>0</flag><code>2</code><message>unknown</message></reply>", true, 0, "2", "unknown"},
      {"true and false words", "<reply><flag>true</flag></reply>", true, 1, "", ""},
      {"false word", "<reply><flag>false</flag></reply>", true, 0, "", ""},
      {"declaration, BOM, comments, blanks",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<reply a=\"x>y\">\n <!--n-->\n"
       " <flag>1</flag>\n <code/>\n</reply>\n<!-- end -->\n",
       true, 1, "", ""},
      {"entities decoded", "<reply><flag>1</flag><message>a&lt;b&amp;c&#65;&#x42;</message></reply>", true, 1, "",
       "a<b&cAB"},
      {"first of repeated names counts", "<reply><flag>0</flag><flag>1</flag></reply>", true, 0, "", ""},
      {"unknown children ignored", "<reply><x>1</x><flag>1</flag></reply>", true, 1, "", ""},
      {"empty text", "", false, 0, "", ""},
      {"not markup", "granted", false, 0, "", ""},
      {"other root", "<response><flag>1</flag></response>", false, 0, "", ""},
      {"no flag", "<reply><code>0</code></reply>", false, 0, "", ""},
      {"flag of another word", "<reply><flag>yes</flag></reply>", false, 0, "", ""},
      {"flag in other case", "<reply><flag>True</flag></reply>", false, 0, "", ""},
      {"nested markup", "<reply><flag><b>1</b></flag></reply>", false, 0, "", ""},
      {"cut off", "<reply><flag>1</flag>", false, 0, "", ""},
      {"mismatched end", "<reply><flag>1</flog></reply>", false, 0, "", ""},
      {"text inside root", "<reply>hello<flag>1</flag></reply>", false, 0, "", ""},
      {"trailing text", "<reply><flag>1</flag></reply>tail", false, 0, "", ""},
      {"unknown entity", "<reply><flag>1</flag><message>&nbsp;</message></reply>", false, 0, "", ""},
      {"empty root", "<reply/>", false, 0, "", ""},
  };
  return cases;
}

TEST(ReplykitParseXml, ReadsStatusRepliesAndRefusesOthers) {
  for (const StatusCase& c : StatusCases()) {
    SCOPED_TRACE(c.label);
    Guarded<XML_RESPONSE> guarded;
    XML_RESPONSE* r = guarded.record();
    ASSERT_EQ(RK_ParseXml(c.text.c_str(), r), c.readable);
    EXPECT_TRUE(guarded.GuardsIntact());
    if (!c.readable) continue;
    EXPECT_EQ(guarded.raw()[0], static_cast<unsigned char>(c.flag)) << "grant flag in byte 0";
    EXPECT_STREQ(r->code, c.code);
    EXPECT_STREQ(r->message, c.message);
  }
}

TEST(ReplykitParseXml, NullArgumentsAreRefused) {
  XML_RESPONSE r{};
  EXPECT_FALSE(RK_ParseXml(nullptr, &r));
  EXPECT_FALSE(RK_ParseXml("<reply><flag>1</flag></reply>", nullptr));
  VERSION_INFO v{};
  EXPECT_FALSE(RK_ParseVersion(nullptr, &v));
  EXPECT_FALSE(RK_ParseVersion("<reply/>", nullptr));
}

TEST(ReplykitParseXml, OversizedRepliesAreRefusedByTheXmlGate) {
  // Readable documents, but beyond what any reply may be: 16 MB of blanks.
  const std::string padding((16u << 20) + 1, ' ');
  XML_RESPONSE r{};
  EXPECT_FALSE(RK_ParseXml(("<reply><flag>1</flag></reply>" + padding).c_str(), &r));
  EXPECT_EQ(r.success, 0);
  VERSION_INFO v{};
  EXPECT_FALSE(RK_ParseVersion(("<reply><version>1</version><package>p</package></reply>" + padding).c_str(), &v));
  EXPECT_TRUE(RK_ParseXml(("<reply><flag>1</flag></reply>" + std::string(1000, ' ')).c_str(), &r));
}

TEST(ReplykitParseXml, LongTextsAreCutInsideTheRecord) {
  Guarded<XML_RESPONSE> guarded;
  const std::string text = "<reply><flag>1</flag><code>" + std::string(100, 'c') + "</code><message>" +
                           std::string(5000, 'm') + "</message></reply>";
  ASSERT_TRUE(RK_ParseXml(text.c_str(), guarded.record()));
  EXPECT_TRUE(guarded.GuardsIntact());
  EXPECT_EQ(std::string(guarded.record()->code), std::string(33, 'c'));
  EXPECT_EQ(std::string(guarded.record()->message), std::string(1023, 'm'));
}

TEST(ReplykitParseVersion, VersionAtByteZeroAndPackageAtByte33) {
  Guarded<VERSION_INFO> guarded;
  const char* text =
      "<reply><flag>1</flag><version>3.1.8.0</version><package>http://127.0.0.1:1/setup.exe</package></reply>";
  ASSERT_TRUE(RK_ParseVersion(text, guarded.record()));
  EXPECT_TRUE(guarded.GuardsIntact());
  EXPECT_STREQ(reinterpret_cast<const char*>(guarded.raw()), "3.1.8.0");
  EXPECT_STREQ(reinterpret_cast<const char*>(guarded.raw() + 33), "http://127.0.0.1:1/setup.exe");
}

TEST(ReplykitParseVersion, RefusesWhatItCannotFillWhole) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no version", "<reply><flag>1</flag><package>p</package></reply>"},
      {"no package", "<reply><flag>1</flag><version>1.0</version></reply>"},
      {"empty version", "<reply><version/><package>p</package></reply>"},
      {"version of 33 bytes", "<reply><version>" + std::string(33, '9') + "</version><package>p</package></reply>"},
      {"package of 1025 bytes",
       "<reply><version>1</version><package>" + std::string(1025, 'p') + "</package></reply>"},
      {"unreadable", "<reply><version>1</version><package>p</package>"},
  };
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    Guarded<VERSION_INFO> guarded;
    EXPECT_FALSE(RK_ParseVersion(text.c_str(), guarded.record()));
    EXPECT_TRUE(guarded.GuardsIntact());
  }
  // The longest values that fit are taken whole.
  Guarded<VERSION_INFO> guarded;
  const std::string longest = "<reply><version>" + std::string(32, '9') + "</version><package>" +
                              std::string(1024, 'p') + "</package></reply>";
  EXPECT_TRUE(RK_ParseVersion(longest.c_str(), guarded.record()));
  EXPECT_TRUE(guarded.GuardsIntact());
  EXPECT_EQ(std::strlen(guarded.record()->package), 1024u);
}

TEST(ReplykitParsePackageDigest, SixtyFourHexDigitsInLowerCase) {
  const std::string upper(64, 'A');
  const std::string mixed = "0123456789abcdefABCDEF" + std::string(42, 'f');
  const struct {
    const char* label;
    std::string sha256;  // the child's text; "-" leaves the child out
    bool readable;
    std::string stored;
  } cases[] = {
      {"lower case", std::string(64, 'e'), true, std::string(64, 'e')},
      {"upper case stored lower", upper, true, std::string(64, 'a')},
      {"mixed", mixed, true, "0123456789abcdefabcdef" + std::string(42, 'f')},
      {"no child", "-", false, ""},
      {"empty", "", false, ""},
      {"63 digits", std::string(63, 'a'), false, ""},
      {"65 digits", std::string(65, 'a'), false, ""},
      {"not hex", std::string(63, 'a') + "g", false, ""},
      {"blank inside", std::string(32, 'a') + " " + std::string(31, 'a'), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string child = c.sha256 == "-" ? "" : "<sha256>" + c.sha256 + "</sha256>";
    const std::string text = "<reply><flag>1</flag><version>1.0</version><package>p</package>" + child + "</reply>";
    Guarded<PACKAGE_DIGEST> guarded;
    ASSERT_EQ(RK_ParsePackageDigest(text.c_str(), guarded.record()), c.readable);
    EXPECT_TRUE(guarded.GuardsIntact());
    if (c.readable) {
      EXPECT_EQ(guarded.record()->sha256, c.stored);
    }
  }
  PACKAGE_DIGEST d{};
  EXPECT_FALSE(RK_ParsePackageDigest(nullptr, &d));
  EXPECT_FALSE(RK_ParsePackageDigest("<reply><sha256/></reply>", nullptr));
  EXPECT_FALSE(RK_ParsePackageDigest(("<reply><sha256>" + upper + "</sha256>").c_str(), &d)) << "unreadable";
}

// The signature is handed over as it stands (the client decodes and checks
// it); only an empty or an over-long one is refused here.
TEST(ReplykitParseOfferSignature, TheTextAsItStandsUpTo256Bytes) {
  const std::string signature(86, 'Q');
  const struct {
    const char* label;
    std::string child;  // "-" leaves the child out
    bool readable;
    std::string stored;
  } cases[] = {
      {"Base64 of 64 bytes", signature + "==", true, signature + "=="},
      {"not Base64 at all", "*not base64*", true, "*not base64*"},
      {"entities decoded", "ab&amp;cd", true, "ab&cd"},
      {"256 bytes", std::string(256, 'A'), true, std::string(256, 'A')},
      {"257 bytes", std::string(257, 'A'), false, ""},
      {"empty", "", false, ""},
      {"no child", "-", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string child = c.child == "-" ? "" : "<signature>" + c.child + "</signature>";
    const std::string text = "<reply><flag>1</flag><version>1.0</version>" + child + "</reply>";
    Guarded<OFFER_SIGNATURE> guarded;
    ASSERT_EQ(RK_ParseOfferSignature(text.c_str(), guarded.record()), c.readable);
    EXPECT_TRUE(guarded.GuardsIntact());
    if (c.readable) {
      EXPECT_EQ(guarded.record()->base64, c.stored);
    }
  }
  OFFER_SIGNATURE s{};
  EXPECT_FALSE(RK_ParseOfferSignature(nullptr, &s));
  EXPECT_FALSE(RK_ParseOfferSignature("<reply><signature>a</signature></reply>", nullptr));
  EXPECT_FALSE(RK_ParseOfferSignature("<reply><signature>a</signature>", &s)) << "unreadable";
}

// Every cut of valid replies and random or mutated bytes: never a crash, never
// a write outside the record.
TEST(ReplykitRobustness, CutRandomAndMutatedInputStayInsideTheRecords) {
  std::vector<std::string> seeds;
  for (const StatusCase& c : StatusCases()) seeds.push_back(c.text);
  seeds.push_back("<reply><flag>1</flag><sha256>" + std::string(64, 'a') + "</sha256></reply>");
  seeds.push_back("<reply><flag>1</flag><signature>" + std::string(256, 's') + "</signature></reply>");
  seeds.push_back("<reply><flag>1</flag><version>3.1</version><package>" + std::string(2000, 'u') +
                  "</package><message>" + std::string(3000, 'x') + "</message></reply>");
  std::vector<std::string> inputs;
  for (const std::string& seed : seeds) {
    for (std::size_t cut = 0; cut <= seed.size(); ++cut) inputs.push_back(seed.substr(0, cut));
  }
  std::mt19937 random(20261217);
  for (int i = 0; i < 2000; ++i) {
    std::string text = seeds[random() % seeds.size()];
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0 && !text.empty(); --edits) {
      text[random() % text.size()] = static_cast<char>(1 + random() % 255);
    }
    inputs.push_back(text);
    std::string noise(random() % 300, '\0');
    for (char& c : noise) c = static_cast<char>(1 + random() % 255);
    inputs.push_back("<reply>" + noise);
  }
  for (const std::string& text : inputs) {
    Guarded<XML_RESPONSE> status;
    Guarded<VERSION_INFO> version;
    Guarded<PACKAGE_DIGEST> digest;
    Guarded<OFFER_SIGNATURE> signature;
    RK_ParseXml(text.c_str(), status.record());
    RK_ParseVersion(text.c_str(), version.record());
    RK_ParsePackageDigest(text.c_str(), digest.record());
    RK_ParseOfferSignature(text.c_str(), signature.record());
    ASSERT_TRUE(status.GuardsIntact()) << text;
    ASSERT_TRUE(version.GuardsIntact()) << text;
    ASSERT_TRUE(digest.GuardsIntact()) << text;
    ASSERT_TRUE(signature.GuardsIntact()) << text;
    ASSERT_LT(std::strlen(status.record()->message), sizeof status.record()->message);
  }
}

}  // namespace
