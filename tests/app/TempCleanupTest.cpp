// The temporary-label cleanup: whole seconds between two times, and the
// worker that deletes label files older than 30 whole days.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "OptionTesting.h"
#include "TempCleanup.h"
#include "WorkFolder.h"
#include "platform/FileAttributes.h"
#include "platform/WindowsPath.h"

namespace {

// Checks the age arithmetic on fixed times and the clean-up worker on real files. Time builds the
// inputs for the arithmetic, while the fixture sets TMPDIR to a work folder, takes the label
// folder from the option data and fills it with files whose write times are set back. The worker
// is called as a plain function, so its effect can be checked as soon as it returns.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0) {
  SYSTEMTIME time;
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  time.wMilliseconds = ms;
  return time;
}

// The result is positive when the second time is later. Each time is cut to whole seconds before
// subtracting, so 0.999 s and 1.000 s are 1 apart. The cut goes toward 1970: half a second before
// it becomes 0, not -1.
TEST(SecondsBetweenTest, CountsWholeSecondsFromTheFirstToTheSecond) {
  const struct {
    SYSTEMTIME first;
    SYSTEMTIME second;
    int seconds;
  } cases[] = {
      {Time(2026, 1, 1, 0, 0, 0), Time(2026, 1, 1, 0, 0, 1), 1},
      {Time(2026, 1, 1, 0, 0, 1), Time(2026, 1, 1, 0, 0, 0), -1},
      {Time(2026, 1, 1, 0, 0, 0, 999), Time(2026, 1, 1, 0, 0, 1, 0), 1},  // milliseconds dropped
      {Time(2025, 12, 31, 23, 59, 59), Time(2026, 1, 1, 0, 0, 0), 1},
      {Time(2024, 2, 28, 0, 0, 0), Time(2024, 3, 1, 0, 0, 0), 2 * 86400},  // leap day
      {Time(2026, 1, 1, 0, 0, 0), Time(2026, 2, 1, 0, 0, 0), 31 * 86400},
      {Time(1969, 12, 31, 23, 59, 59, 500), Time(1970, 1, 1, 0, 0, 0), 0},  // rounds toward 1970
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsBetween(c.first, c.second), c.seconds);
}

class TempCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionTestingResetProcessState();
    ::setenv("TMPDIR", m_work.path().c_str(), 1);
    // Set through a temporary object but read back through the static GetOptionData, so the paths
    // outlive this COptionCtrl.
    COptionCtrl().SetPathInfo((m_work.path() / "Shipdesk").c_str());
    m_folder = platform::NativePath(COptionCtrl::GetOptionData().GetTempPathA());
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    // The option data is shared by the process and would otherwise still point into this case's
    // work folder.
    OptionTestingResetProcessState();
  }
  // A file whose last-write time is `age` old.
  std::filesystem::path FileAged(const std::string& name, std::chrono::seconds age) {
    const auto path = m_folder / name;
    testing_support::WriteFileBytes(path, "%PDF");
    // Must follow the write, which sets the time to now.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
    return path;
  }

  testing_support::WorkFolder m_work;
  std::filesystem::path m_folder;
};

using std::chrono::hours;

// 30 days 23 hours count as 30 whole days, which is not more than 30, so that file stays; 31 days
// 1 hour count as 31. The files were all created just now, so the age comes from the write time.
TEST_F(TempCleanupTest, DeletesFilesOlderThanThirtyWholeDaysOnly) {
  const auto young = FileAged("young.TMP", hours(24 * 30 + 23));
  const auto old = FileAged("old.TMP", hours(24 * 31 + 1));
  const auto readOnly = FileAged("readonly.TMP", hours(24 * 40));
  platform::SetFileAttributes(readOnly.string(), platform::kAttributeReadOnly);
  const auto folder = m_folder / "sub";
  std::filesystem::create_directory(folder);
  // Old enough to be deleted by age, so its survival shows that folders are skipped.
  std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - hours(24 * 40));

  EXPECT_EQ(TempCleanupThreadProc(nullptr), 1u);
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_TRUE(std::filesystem::exists(readOnly));  // Windows would not delete it either
  EXPECT_TRUE(std::filesystem::exists(folder));
}

TEST_F(TempCleanupTest, ReadsTheCreationTimeWhereTheFileSystemKeepsOne) {
  const auto file = FileAged("copied.TMP", hours(24 * 31));
  SYSTEMTIME created;
  SYSTEMTIME written;
  ASSERT_TRUE(GetFileTimes(file.string(), &created, &written));
  // Created (or changed) just now, written long ago: a copied-in file.
  const auto now = std::chrono::system_clock::now();
  const long long nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // The absolute value allows a minute either way between the file's clock and this one.
  EXPECT_LE(std::abs(SecondsBetween(created, SystemTimeFromUnix(nowSeconds))), 60);
  EXPECT_GE(SecondsBetween(written, SystemTimeFromUnix(nowSeconds)) / 86400, 30);
  EXPECT_FALSE(GetFileTimes((m_folder / "missing").string(), &created, &written));
}

// The worker returns the same 1 as after a normal run.
TEST_F(TempCleanupTest, AMissingFolderIsNoFailure) {
  std::filesystem::remove_all(m_folder);
  EXPECT_EQ(TempCleanupThreadProc(nullptr), 1u);
}

}  // namespace
