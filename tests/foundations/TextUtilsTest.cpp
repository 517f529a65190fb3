#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TextUtils.h"
#include "WorkFolder.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace {

TEST(SplitString, KeepsNonEmptyPiecesOfTheTrimmedText) {
  struct Case {
    std::string text;
    CStringArray pieces;
  };
  const std::vector<Case> cases = {
      {"  /a//b/ ", {"a", "b"}},
      {"root/sub dir/leaf", {"root", "sub dir", "leaf"}},
      {"x/ y /z", {"x", " y ", "z"}},
      {" \t abc \n", {"abc"}},
      {"//", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    CStringArray pieces = {"left over"};
    SplitString(c.text, '/', pieces);
    EXPECT_EQ(pieces, c.pieces) << '"' << c.text << '"';
  }
}

TEST(CStringToStdString, StopsAtTheFirstNul) {
  EXPECT_EQ(CStringToStdString(CString("ab\0cd", 5)), "ab");
  EXPECT_EQ(CStringToStdString("plain"), "plain");
}

TEST(CodePageConversion, ConvertsInPlaceBetweenUtf8AndCodePage936) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const std::vector<Case> cases = {
      {"中文 abc", "\xD6\xD0\xCE\xC4 abc"},
      {"", ""},
      {"€", "\x80"},
      {"한", "?"},        // not in code page 936
      {"a\xC3", "a?"},    // cut-off UTF-8 sequence
      {"\xFF\xFE", "??"},  // bytes that are no UTF-8
      {std::string("ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    CString text = c.utf8;
    Utf8ToAnsi(text);
    EXPECT_EQ(text, c.ansi) << c.utf8;
  }
}

TEST(CodePageConversion, RoundTripRestoresCodePage936Text) {
  const CString original = "订单导入 order-42 开始获取菜单";
  CString text = original;
  Utf8ToAnsi(text);
  EXPECT_NE(text, original);
  AnsiToUtf8(text);
  EXPECT_EQ(text, original);
}

TEST(ReplaceLast, ReplacesOnlyTheLastOccurrence) {
  struct Case {
    std::string text, search, replacement, expected;
  };
  const std::vector<Case> cases = {
      {"icon_24_24.png", "_24", "_16", "icon_24_16.png"},
      {"icon.png", "_24", "_16", "icon.png"},
      {"name", "", "_16", "name_16"},
      {"_24", "_24", "", ""},
      {"", "x", "y", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceLast(c.text, c.search, c.replacement), c.expected) << c.text;
}

class SetIEFeatureTest : public ::testing::Test {
 protected:
  static constexpr char kKey[] =
      "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

  static std::optional<DWORD> Read(platform::RegistryHive hive, const std::string& key, const std::string& name) {
    platform::RegistryKey reg;
    platform::RegistryValue value;
    if (reg.Open(hive, key, platform::RegistryAccess::Read) != platform::kRegSuccess) return std::nullopt;
    if (reg.Query(name, &value) != platform::kRegSuccess || value.type != platform::kRegDword) return std::nullopt;
    return value.dword;
  }

  testing_support::WorkFolder m_folder;
};

TEST_F(SetIEFeatureTest, WritesTheDwordInBothHives) {
  SetIEFeature("FEATURE_BROWSER_EMULATION", "Shipdesk.exe", 8000);
  EXPECT_EQ(Read(platform::RegistryHive::LocalMachine, kKey, "Shipdesk.exe"), 8000u);
  EXPECT_EQ(Read(platform::RegistryHive::CurrentUser, kKey, "Shipdesk.exe"), 8000u);

  SetIEFeature("FEATURE_BROWSER_EMULATION", "Shipdesk.exe", 11001);
  EXPECT_EQ(Read(platform::RegistryHive::CurrentUser, kKey, "Shipdesk.exe"), 11001u);
}

TEST_F(SetIEFeatureTest, AnUnwritableLocalMachineHiveStillLeavesTheCurrentUserValue) {
  // A regular file where the hive's folder should be: the hive cannot be
  // written, even by root.
  testing_support::WriteFileBytes("blocker", "not a folder");
  platform::SetHiveFile(platform::RegistryHive::LocalMachine, (m_folder.path() / "blocker/HKLM.ini").string());

  SetIEFeature("FEATURE_BROWSER_EMULATION", "Shipdesk.exe", 8000);
  EXPECT_EQ(Read(platform::RegistryHive::LocalMachine, kKey, "Shipdesk.exe"), std::nullopt);
  EXPECT_EQ(Read(platform::RegistryHive::CurrentUser, kKey, "Shipdesk.exe"), 8000u);
  EXPECT_EQ(testing_support::ReadFileBytes("blocker"), "not a folder");
}

TEST_F(SetIEFeatureTest, NullFeatureWritesUnderFeatureControlItself) {
  SetIEFeature(nullptr, "Shipdesk.exe", 1);
  EXPECT_EQ(Read(platform::RegistryHive::CurrentUser,
                 "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\", "Shipdesk.exe"),
            1u);
}

}  // namespace
