#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Logger.h"
#include "LoggerTestSupport.h"
#include "platform/CodePage.h"

namespace fs = std::filesystem;
using logger_test::LocalTime;
using logger_test::ReadLines;

namespace {

class LoggerTest : public ::testing::Test {
 protected:
  LoggerTest() {
    fs::create_directory("log");
    m_logger.SetTimeSource([this] { return m_now; });
  }

  // Opens log/app.log (single-file mode) in the work folder.
  void OpenSingle() {
    m_logger.SetDir(".\\log\\");
    m_logger.SetName("app", 1);
  }

  void LogLines(int count) {
    for (int i = 0; i < count; ++i) m_logger.Log("line %d", i);
  }

  testing_support::WorkFolder m_folder;
  std::time_t m_now = LocalTime(2014, 3, 5, 9, 7, 2);
  CLogger m_logger;
};

TEST_F(LoggerTest, WritesLevelTimeAndMessageBytesWithCrLf) {
  const std::string menu = platform::Utf8ToAnsiText("开始获取菜单");
  m_logger.SetDir(".\\log\\");
  m_logger.SetName("FVGroup_user01", 0);
  m_logger.Log("%s", menu.c_str());
  m_logger.Log("first\nsecond");
  EXPECT_EQ(testing_support::ReadFileBytes("log/FVGroup_user01_2014-03-05.log"),
            "[ST]2014-03-05 09:07:02 " + menu + "\r\n" + "[ST]2014-03-05 09:07:02 first\\nsecond\r\n");
}

// Text from a page or a server cannot forge a line of its own nor carry the
// session id into the log, whichever way it reaches the logger.
TEST_F(LoggerTest, EveryMessageIsOneLineWithoutTheSessionId) {
  OpenSingle();
  const std::string forged = "W1\r\n[ER]2014-03-05 09:07:02 forged";
  m_logger.Log("order %s", forged.c_str());
  m_logger.WriteLine(4, "W2\n[ST]2014-03-05 09:07:02 forged");
  m_logger.WriteLine(1, std::string("nul\0bell\a\x7F", 10));
  m_logger.Log("%s", "<r><sid kind=\"session\">S3CR3T</sid></r>");
  m_logger.LogLevel(1, "open %s", "http://h/p?act=direct&sid=S3CR3T#top");
  EXPECT_EQ(ReadLines("log/app.log"), (std::vector<std::string>{
                                          "[ST]2014-03-05 09:07:02 order W1\\r\\n[ER]2014-03-05 09:07:02 forged",
                                          "[ST]2014-03-05 09:07:02 W2\\n[ST]2014-03-05 09:07:02 forged",
                                          "[ER]2014-03-05 09:07:02 nul\\x00bell\\x07\\x7F",
                                          "[ST]2014-03-05 09:07:02 <r><sid kind=\"session\">***</sid></r>",
                                          "[ER]2014-03-05 09:07:02 open http://h/p?act=direct&sid=***#top",
                                      }));
}

TEST_F(LoggerTest, NamesFilesFromFolderStemAndDate) {
  struct Case {
    const char* dir;
    std::string stem;
    int singleFile;
    fs::path file;
  };
  const std::vector<Case> cases = {
      {".\\log\\", "FVGroup_user01", 0, "log/FVGroup_user01_2014-03-05.log"},
      {"c:\\", "excelOP", 1, "log/excelOP.log"},
      {"c:\\", "excelOP", 0, "log/excelOP_2014-03-05.log"},
      {".\\printLog", "0001_12345", 1, "printLog/0001_12345.log"},
      {".\\log\\", "FVGroup_" + platform::Utf8ToAnsiText("张三"), 0, "log/FVGroup_张三_2014-03-05.log"},
  };
  fs::create_directory("printLog");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    CLogger logger;
    logger.SetTimeSource([this] { return m_now; });
    logger.SetDir(c.dir);
    logger.SetName(c.stem, c.singleFile);
    logger.Log("%s", c.stem.c_str());
    logger.Close();
    EXPECT_EQ(ReadLines(c.file), std::vector<std::string>{"[ST]2014-03-05 09:07:02 " + c.stem});
  }
}

TEST_F(LoggerTest, LevelSelectorsAndLevelNames) {
  struct Case {
    int selector;  // 0: the initial mask
    int level;
    const char* written;  // nullptr: not written
  };
  const Case cases[] = {
      {0, 1, "ER"},     {0, 2, "TR"},     {0, 4, "ST"},     {0, 8, nullptr},  {0, 15, "SYSTEM"},
      {0, 3, "SYSTEM"}, {0, 0, nullptr},  {8, 8, "AL"},     {8, 15, "SYSTEM"}, {8, 0, nullptr},
      {4, 8, nullptr},  {2, 4, nullptr},  {2, 2, "TR"},     {2, 12, nullptr}, {5, 8, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selector " << c.selector << " level " << c.level);
    fs::remove("log/app.log");
    CLogger logger;
    logger.SetTimeSource([this] { return m_now; });
    if (c.selector) logger.SetLevel(c.selector);
    logger.SetDir(".\\log\\");
    logger.SetName("app", 1);
    logger.LogLevel(c.level, "message");
    logger.Close();
    const std::vector<std::string> expected =
        c.written ? std::vector<std::string>{std::string("[") + c.written + "]2014-03-05 09:07:02 message"}
                  : std::vector<std::string>{};
    EXPECT_EQ(ReadLines("log/app.log"), expected);
  }
}

TEST_F(LoggerTest, SelectorGivesMask) {
  const std::pair<int, DWORD> cases[] = {{2, 3}, {8, 15}, {4, 7}, {0, 7}, {15, 7}};
  for (const auto& [selector, mask] : cases) {
    m_logger.SetLevel(selector);
    EXPECT_EQ(m_logger.m_levelMask, mask) << "selector " << selector;
  }
}

TEST_F(LoggerTest, LogFollowsTheStatusBitOfTheMask) {
  OpenSingle();
  m_logger.SetLevel(2);
  m_logger.Log("hidden");
  m_logger.m_levelMask = 15;
  m_logger.Log("shown");
  EXPECT_EQ(ReadLines("log/app.log"), std::vector<std::string>{"[ST]2014-03-05 09:07:02 shown"});
}

TEST_F(LoggerTest, DatedLogMovesToTheNewDateOnlyAtTheReopenAfter3001Lines) {
  m_now = LocalTime(2014, 3, 5, 23, 59, 0);
  m_logger.SetDir(".\\log\\");
  m_logger.SetName("FVGroup_user01", 0);
  LogLines(10);
  m_now = LocalTime(2014, 3, 6, 0, 0, 30);
  LogLines(2991);
  EXPECT_FALSE(fs::exists("log/FVGroup_user01_2014-03-06.log"));
  m_logger.Log("after midnight");

  const std::vector<std::string> old = ReadLines("log/FVGroup_user01_2014-03-05.log");
  ASSERT_EQ(old.size(), 3001u);
  EXPECT_EQ(old.front(), "[ST]2014-03-05 23:59:00 line 0");
  EXPECT_EQ(old.back(), "[ST]2014-03-06 00:00:30 line 2990");
  EXPECT_EQ(ReadLines("log/FVGroup_user01_2014-03-06.log"),
            std::vector<std::string>{"[ST]2014-03-06 00:00:30 after midnight"});
}

TEST_F(LoggerTest, SingleFileReopensForAppending) {
  OpenSingle();
  LogLines(3005);
  m_logger.Close();
  CLogger next;
  next.SetDir(".\\log\\");
  next.SetName("app", 1);
  next.Log("next logger");
  const std::vector<std::string> lines = ReadLines("log/app.log");
  ASSERT_EQ(lines.size(), 3006u);
  EXPECT_EQ(lines[3004], "[ST]2014-03-05 09:07:02 line 3004");
  EXPECT_TRUE(lines[3005].ends_with(" next logger"));
}

TEST_F(LoggerTest, LinesBeforeTheFirstSetNameAreCountedThenTheDefaultFileOpens) {
  fs::create_directories("log/log");  // "C:\log" maps to the log folder's "log"
  LogLines(3001);
  m_logger.Log("first kept");
  EXPECT_EQ(ReadLines("log/log/VodozUruvu_2014-03-05.log"),
            std::vector<std::string>{"[ST]2014-03-05 09:07:02 first kept"});
}

TEST_F(LoggerTest, MissingFolderIsNotCreatedAndLinesAreDroppedUntilAReopenSucceeds) {
  m_logger.SetDir(".\\missing\\");
  m_logger.SetName("app", 1);
  m_logger.Log("dropped");
  EXPECT_FALSE(fs::exists("missing"));

  fs::create_directory("missing");
  LogLines(3000);
  EXPECT_FALSE(fs::exists("missing/app.log"));
  m_logger.Log("kept");
  EXPECT_EQ(ReadLines("missing/app.log"), std::vector<std::string>{"[ST]2014-03-05 09:07:02 kept"});
}

TEST_F(LoggerTest, AfterCloseTheCountContinuesAndTheFileOpensAgain) {
  OpenSingle();
  LogLines(5);
  m_logger.Close();
  LogLines(2996);
  m_logger.Log("reopened");
  const std::vector<std::string> lines = ReadLines("log/app.log");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.back(), "[ST]2014-03-05 09:07:02 reopened");
}

TEST_F(LoggerTest, EmptyFolderKeepsThePreviousOne) {
  m_logger.SetDir(".\\log\\");
  m_logger.SetDir("");
  m_logger.SetName("app", 1);
  m_logger.Log("here");
  EXPECT_EQ(ReadLines("log/app.log").size(), 1u);
}

TEST_F(LoggerTest, OutsideTextIsDataAndBadFormatsWriteNothing) {
  OpenSingle();
  m_logger.Log("%s", "100% sure %s %n");
  m_logger.Log("%s", "%%%%%");
  // Formats held in variables, as a caller's mistake would pass them.
  const std::string onlyPercents[] = {"%", "%%%", "%%%%%", "%%"};
  for (const std::string& format : onlyPercents) m_logger.Log(format.c_str());
  const char* noFormat = nullptr;
  m_logger.LogLevel(1, noFormat);
  m_logger.Log(noFormat);
  m_logger.Log("%d-%s", 7, "x");
  EXPECT_EQ(ReadLines("log/app.log"), (std::vector<std::string>{
                                          "[ST]2014-03-05 09:07:02 100% sure %s %n",
                                          "[ST]2014-03-05 09:07:02 %%%%%",
                                          "[ST]2014-03-05 09:07:02 %",
                                          "[ST]2014-03-05 09:07:02 7-x",
                                      }));
}

TEST_F(LoggerTest, MessagesOfMegabytesAreWrittenWhole) {
  OpenSingle();
  std::string big(8 << 20, 'x');
  big[100] = '%';
  big[5 << 20] = '%';
  m_logger.Log("%s", big.c_str());
  m_logger.LogLevel(1, "%s|%s", big.c_str(), "end");
  const std::vector<std::string> lines = ReadLines("log/app.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[ST]2014-03-05 09:07:02 " + big);
  EXPECT_EQ(lines[1], "[ER]2014-03-05 09:07:02 " + big + "|end");
}

TEST_F(LoggerTest, FormatNowFitsSixtyThreeCharacters) {
  EXPECT_EQ(m_logger.FormatNow("%Y-%m-%d %H:%M:%S"), "2014-03-05 09:07:02");
  EXPECT_EQ(m_logger.FormatNow(std::string(63, 'a').c_str()), std::string(63, 'a'));
  EXPECT_EQ(m_logger.FormatNow(std::string(64, 'a').c_str()), "");
  EXPECT_EQ(m_logger.FormatNow(nullptr), "");
}

}  // namespace
