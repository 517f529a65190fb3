#include <gtest/gtest.h>

#include "OptionFile.h"
#include "WorkFolder.h"
#include "platform/FileAttributes.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WorkFolder;
using testing_support::WriteFileBytes;

constexpr char kFile[] = "FvOption.cfg";

class OptionFileTest : public ::testing::Test {
 protected:
  std::string Saved() {
    EXPECT_TRUE(store.Save());
    return ReadFileBytes(kFile);
  }

  WorkFolder folder;
  COptionFile store{kFile};
};

TEST_F(OptionFileTest, ReadsAndInsertsWithinTheSection) {
  WriteFileBytes(kFile, "[OptionData]\r\nOptimize=1\r\nMinuteToOff = 5\r\n[RunTimeInfo]\r\nUserName=li\r\n");
  EXPECT_EQ(store.GetValue("OptionData", "MinuteToOff", ""), "5");
  store.SetValue("OptionData", "PDFServicePort", "9090");
  store.SetValue("RunTimeInfo", "LoginTypeName", "");
  store.SetValue("RunTimeInfo", "LoginTypeName", "");
  EXPECT_EQ(Saved(),
            "[OptionData]\r\nOptimize=1\r\nMinuteToOff = 5\r\nPDFServicePort=9090\r\n"
            "[RunTimeInfo]\r\nUserName=li\r\nLoginTypeName\r\n");
}

TEST_F(OptionFileTest, MissingFileGivesDefaultsAndIsCreatedHidden) {
  EXPECT_EQ(store.GetValue("OptionData", "Optimize", "dflt"), "dflt");
  store.SetValue("OptionData", "Optimize", "1");
  EXPECT_EQ(Saved(), "[OptionData]\r\nOptimize=1\r\n");
  EXPECT_EQ(platform::GetFileAttributes(kFile), platform::kAttributeHidden);
}

TEST_F(OptionFileTest, LookupRules) {
  WriteFileBytes(kFile,
                 "Stray=before any header\n"
                 "[ OptionData ]  trailing text\n"
                 "  MinuteToOff \t=\t15  \n"
                 "Bare\n"
                 "Url=http://h/p?a=1&b=2\n"
                 ";Comment=not a comment\n"
                 "[optiondata]\n"
                 "Lower=1\n"
                 "[OptionData]\n"
                 "Second=2\n"
                 "[Open\n"
                 "InNameless=3\n");
  const struct {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"OptionData", "MinuteToOff", "15"},            // blanks around key, "=" and value
      {"OptionData", "Url", "http://h/p?a=1&b=2"},    // later "=" belong to the value
      {"OptionData", ";Comment", "not a comment"},    // no comment syntax
      {"OptionData", "Bare", "default"},              // a bare key has no value
      {"OptionData", "Lower", "default"},             // names are case-sensitive
      {"OptionData", "Second", "default"},            // only the first section of a name
      {"optiondata", "Lower", "1"},
      {"", "InNameless", "3"},                        // a header without "]" is nameless
      {"OptionData", "Stray", "default"},             // lines before the first header
      {"Missing", "MinuteToOff", "default"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store.GetValue(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(OptionFileTest, ChangesGoToTheFirstSectionOfAName) {
  WriteFileBytes(kFile, "[A]\nx=1\n[B]\n[A]\ny=2\n");
  store.SetValue("A", "y", "3");
  EXPECT_EQ(Saved(), "[A]\r\nx=1\r\ny=3\r\n[B]\r\n[A]\r\ny=2\r\n");
}

TEST_F(OptionFileTest, HeaderOnTheLastLineTakesTheEntryAfterIt) {
  WriteFileBytes(kFile, "[A]\nx=1\n[RunTimeInfo]");
  store.SetValue("RunTimeInfo", "UserName", "li");
  EXPECT_EQ(Saved(), "[A]\r\nx=1\r\n[RunTimeInfo]\r\nUserName=li\r\n");
}

TEST_F(OptionFileTest, EmptyValueWritesTheBareKeyAndBack) {
  WriteFileBytes(kFile, "[OptionData]\nOrderFileServer = 10.0.0.1\nOther=1\n");
  store.SetValue("OptionData", "OrderFileServer", "");
  EXPECT_EQ(Saved(), "[OptionData]\r\nOrderFileServer\r\nOther=1\r\n");
  EXPECT_EQ(store.GetValue("OptionData", "OrderFileServer", "none"), "none");
  store.SetValue("OptionData", "OrderFileServer", "h");
  EXPECT_EQ(Saved(), "[OptionData]\r\nOrderFileServer=h\r\nOther=1\r\n");
}

TEST_F(OptionFileTest, DoubleByteCharactersNeverSplitAtTheirTrailByte) {
  // 0x81 0x5D is one character whose second byte equals "]".
  const std::string name = "\x81\x5D\xD6\xD0";
  WriteFileBytes(kFile, "[" + name + "]\n\xD3\xC3\xBB\xA7=\xC0\xEE\n");
  EXPECT_EQ(store.GetValue(name, "\xD3\xC3\xBB\xA7", ""), "\xC0\xEE");
  EXPECT_EQ(store.GetValue("\x81", "\xD3\xC3\xBB\xA7", "default"), "default");
}

TEST_F(OptionFileTest, HiddenReadOnlyFileIsRewrittenAndEndsHiddenOnly) {
  WriteFileBytes(kFile, "[A]\nx=1\n");
  ASSERT_TRUE(platform::SetFileAttributes(kFile, platform::kAttributeHidden | platform::kAttributeReadOnly));
  store.SetValue("A", "x", "2");
  EXPECT_EQ(Saved(), "[A]\r\nx=2\r\n");
  EXPECT_EQ(platform::GetFileAttributes(kFile), platform::kAttributeHidden);
}

TEST_F(OptionFileTest, FirstChangeLoadsSoNoKeyIsLost) {
  WriteFileBytes(kFile, "[OptionData]\nMinuteToOff=5\n[RunTimeInfo]\nUserName=li\n");
  store.SetValue("OptionData", "FirstRun", "0");
  EXPECT_EQ(Saved(), "[OptionData]\r\nMinuteToOff=5\r\nFirstRun=0\r\n[RunTimeInfo]\r\nUserName=li\r\n");
}

TEST_F(OptionFileTest, FailedSaveKeepsTheChangeForTheNextSave) {
  WriteFileBytes("blocker", "");
  store.SetPath("blocker/FvOption.cfg");
  store.SetValue("A", "x", "1");
  EXPECT_FALSE(store.Save());
  store.SetPath(kFile);
  EXPECT_EQ(Saved(), "[A]\r\nx=1\r\n");
}

TEST_F(OptionFileTest, BinaryGarbageNeverCrashes) {
  std::string garbage;
  for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
  garbage += std::string(200000, '[');  // one very long line
  WriteFileBytes(kFile, garbage);
  EXPECT_EQ(store.GetValue("OptionData", "x", "d"), "d");
  store.SetValue("OptionData", "x", "1");
  const std::string saved = Saved();
  EXPECT_NE(saved.find("[OptionData]\r\nx=1\r\n"), std::string::npos);
  EXPECT_EQ(store.GetValue("OptionData", "x", "d"), "1");
}

}  // namespace
