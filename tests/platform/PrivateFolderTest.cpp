// Taking others' rights from what the program left open, and the process
// mask that keeps new files private.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "WorkFolder.h"
#include "platform/PrivateFolder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WorkFolder;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(NarrowToOwner, TakesGroupAndOthersRightsAndKeepsTheOwners) {
  WorkFolder work;
  const struct {
    const char* name;
    bool folder;
    mode_t before;
    mode_t after;
  } cases[] = {
      {"open folder", true, 0755, 0700},   {"read-only folder", true, 0555, 0500}, {"open file", false, 0644, 0600},
      {"read-only file", false, 0444, 0400}, {"private file", false, 0600, 0600}, {"anybody's file", false, 0666, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = work.path() / c.name;
    if (c.folder) {
      fs::create_directory(path);
    } else {
      testing_support::WriteFileBytes(path, "x");
    }
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    EXPECT_TRUE(platform::NarrowToOwner(path.string()));
    EXPECT_EQ(ModeOf(path), c.after);
  }
}

TEST(NarrowToOwner, LeavesALinkAndWhatItNamesAlone) {
  WorkFolder work;
  const fs::path target = work.path() / "target";
  testing_support::WriteFileBytes(target, "x");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  fs::create_symlink(target, work.path() / "link");
  EXPECT_FALSE(platform::NarrowToOwner((work.path() / "link").string()));
  EXPECT_EQ(ModeOf(target), 0644u);
  EXPECT_FALSE(platform::NarrowToOwner((work.path() / "missing").string()));
}

TEST(KeepNewFilesPrivate, NewFilesAndFoldersAreTheOwnersOnly) {
  WorkFolder work;
  const mode_t previous = ::umask(022);
  platform::KeepNewFilesPrivate();
  testing_support::WriteFileBytes(work.path() / "file", "x");
  fs::create_directory(work.path() / "folder");
  const mode_t set = ::umask(previous);
  EXPECT_EQ(set, 077u);
  EXPECT_EQ(ModeOf(work.path() / "file"), 0600u);
  EXPECT_EQ(ModeOf(work.path() / "folder"), 0700u);
}

}  // namespace
