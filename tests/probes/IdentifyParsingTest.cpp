// The IDENTIFY block parser: text fields, sizes, drive type and position, and
// its safety on arbitrary words.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "DiskInfo.h"
#include "DiskTestSupport.h"

namespace {

using probes_test::DiskTexts;
using probes_test::PutIdentifyText;
using probes_test::TextsOf;
using probes_test::WithoutDisks;
using probes_test::Words;

struct TextCase {
  const char* name;
  std::string_view words;  // the characters the words hold, two a word
  int first;
  int last;
  CString expected;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class IdentifyStringTest : public testing::TestWithParam<TextCase> {};

TEST_P(IdentifyStringTest, ReadsCharactersHighByteFirst) {
  const TextCase& c = GetParam();
  Words words{};
  PutIdentifyText(words, 0, c.words);
  EXPECT_EQ(CDiskInfo::IdentifyString(words, c.first, c.last), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyStringTest,
    testing::Values(TextCase{"plain", "ABCD", 0, 1, "ABCD"},
                    TextCase{"only the named words", "ABCDEF", 1, 1, "CD"},
                    TextCase{"trailing blanks cut", "AB  ", 0, 1, "AB"},
                    TextCase{"leading blanks kept", "  AB", 0, 1, "  AB"},
                    TextCase{"all blanks keep the first character", "    ", 0, 1, " "},
                    TextCase{"inner blanks kept", "A  B", 0, 1, "A  B"},
                    TextCase{"NUL padding ends the text", std::string_view("AB\0\0", 4), 0, 1, "AB"},
                    TextCase{"blanks before NUL padding cut", std::string_view("A \0\0", 4), 0, 1, "A"},
                    TextCase{"NUL first gives nothing", std::string_view("\0BCD", 4), 0, 1, ""},
                    TextCase{"last before first gives nothing", "ABCD", 1, 0, ""},
                    TextCase{"indexes before the block left out", "ABCD", -3, 0, "AB"},
                    TextCase{"indexes after the block left out", "", 255, 400, ""}),
    [](const testing::TestParamInfo<TextCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(IdentifyStringTest, StopsAtTheEndOfAShortBlock) {
  const std::vector<WORD> words = {0x4142, 0x4344};
  EXPECT_EQ(CDiskInfo::IdentifyString(words, 0, 45), "ABCD");
}

// A typical 28-bit drive, with every field in its place.
Words SmallDrive() {
  Words words{};
  words[0] = 0x0040;
  PutIdentifyText(words, 10, "    WD-WMA1234567890");
  PutIdentifyText(words, 23, "01.01A01");
  PutIdentifyText(words, 27, "WDC WD800BB-00JHA0                      ");
  words[21] = 0x0400;  // 1024 sectors of buffer
  words[60] = 0x4AB0;
  words[61] = 0x0950;  // 156256944 sectors
  return words;
}

TEST(ParseIdentifyTest, FillsEveryTextFromOneDrive) {
  CDiskInfo info = WithoutDisks();
  info.ParseIdentify(SmallDrive(), 0);
  // The serial is trimmed only when the whole reading ends.
  EXPECT_EQ(TextsOf(info), (DiskTexts{"WDC WD800BB-00JHA0", "    WD-WMA1234567890", "01.01A01", "80003555328",
                                      "524288", "Fixed", "Primary Controller", "Master drive"}));
}

TEST(ParseIdentifyTest, A48BitDriveTakesItsSizeFromWords100To103) {
  Words words = SmallDrive();
  words[60] = 0xFFFF;
  words[61] = 0x0FFF;  // the 28-bit maximum a large drive reports there
  words[83] = 0x0400;
  words[100] = 0x88B0;
  words[101] = 0xE8E0;  // 3907029168 sectors: a 2 TB drive
  CDiskInfo info = WithoutDisks();
  info.ParseIdentify(words, 0);
  EXPECT_EQ(info.m_capacity, "2000398934016");

  words[83] = 0xFBFF;  // every bit but 10: the 28-bit size counts
  info.ParseIdentify(words, 0);
  EXPECT_EQ(info.m_capacity, "137438952960");
}

TEST(ParseIdentifyTest, SizesAtTheEdgesOfTheirWords) {
  Words words{};
  words[21] = 0xFFFF;
  words[83] = 0x0400;
  words[100] = words[101] = words[102] = 0xFFFF;
  words[103] = 0x0000;
  CDiskInfo info = WithoutDisks();
  info.ParseIdentify(words, 0);
  EXPECT_EQ(info.m_bufferSize, "33553920");
  EXPECT_EQ(info.m_capacity, "144115188075855360");  // (2^48 - 1) × 512

  words[103] = 0xFFFF;  // beyond any drive: the signed 64-bit text Windows printed
  info.ParseIdentify(words, 0);
  EXPECT_EQ(info.m_capacity, "-512");
}

TEST(ParseIdentifyTest, DriveTypeFromWordZero) {
  const struct {
    WORD word0;
    const char* type;
  } cases[] = {{0x0080, "Removable"}, {0x00C0, "Removable"}, {0x0040, "Fixed"}, {0x0000, "Unknown"}, {0x8A3F, "Unknown"}};
  CDiskInfo info = WithoutDisks();
  for (const auto& c : cases) {
    Words words{};
    words[0] = c.word0;
    info.ParseIdentify(words, 0);
    EXPECT_EQ(info.m_driveType, c.type) << std::hex << c.word0;
  }
}

TEST(ParseIdentifyTest, ControllerAndPositionFromDriveNumber) {
  const struct {
    int drive;
    const char* controller;
    const char* position;
  } cases[] = {{0, "Primary Controller", "Master drive"},   {1, "Primary Controller", "Slave drive"},
               {2, "Secondary Controller", "Master drive"}, {3, "Secondary Controller", "Slave drive"},
               {4, "Tertiary Controller", "Master drive"},  {7, "Quaternary Controller", "Slave drive"},
               {8, "", "Master drive"},                     {-1, "", ""}};
  CDiskInfo info = WithoutDisks();
  for (const auto& c : cases) {
    info.ParseIdentify(Words{}, c.drive);
    EXPECT_EQ(info.m_controller, c.controller) << c.drive;
    EXPECT_EQ(info.m_position, c.position) << c.drive;
  }
}

// Arbitrary words from a faulty drive or bridge: every field stays within its
// width and nothing is read outside the block (the block sits alone on the heap,
// so the address sanitizer sees any read past it).
TEST(ParseIdentifyTest, ArbitraryWordsStayInsideTheBlock) {
  std::mt19937 random(20240517);
  std::uniform_int_distribution<int> wordValue(0, 0xFFFF);
  std::uniform_int_distribution<int> drive(-4, 12);
  std::uniform_int_distribution<int> index(-10, 300);
  std::uniform_int_distribution<int> blockSize(0, 256);
  CDiskInfo info = WithoutDisks();
  for (int round = 0; round < 20000; ++round) {
    std::vector<WORD> block(256);
    for (WORD& word : block) word = static_cast<WORD>(wordValue(random));
    // Half the rounds lean on the fields that steer the parser.
    if (round % 2 == 0) block[0] &= 0x00C0, block[83] |= 0x0400;
    info.ParseIdentify(std::span<const WORD, 256>(block.data(), 256), drive(random));
    ASSERT_LE(info.m_model.size(), 40u);
    ASSERT_LE(info.m_serial.size(), 20u);
    ASSERT_LE(info.m_firmware.size(), 8u);
    ASSERT_FALSE(info.m_capacity.empty());

    std::vector<WORD> shortBlock(static_cast<size_t>(blockSize(random)));
    for (WORD& word : shortBlock) word = static_cast<WORD>(wordValue(random));
    const int first = index(random);
    const int last = index(random);
    const CString text = CDiskInfo::IdentifyString(shortBlock, first, last);
    ASSERT_LE(text.size(), 2 * shortBlock.size());
  }
}

}  // namespace
