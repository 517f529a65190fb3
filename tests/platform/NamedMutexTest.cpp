// Named mutexes between processes: the lock file in the user's runtime
// folder, held by one holder at a time, seen as "already exists" by others.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "WorkFolder.h"
#include "platform/NamedMutex.h"

namespace {

class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto runtime = m_work.path() / "run";
    std::filesystem::create_directory(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  // Whether another process sees the mutex as existing.
  static bool ExistsForAnotherProcess(const char* name) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(platform::NamedMutexExists(name) ? 1 : 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  }

  testing_support::WorkFolder m_work;
};

TEST_F(NamedMutexTest, TheLockFileLivesInTheRuntimeFolderWithAPlainName) {
  EXPECT_EQ(platform::RuntimeFolder(), (m_work.path() / "run").string() + "/");
  EXPECT_EQ(platform::NamedMutexFile("Program Update"), platform::RuntimeFolder() + "mutex-Program_Update.lock");
  EXPECT_EQ(platform::NamedMutexFile("../x/y"), platform::RuntimeFolder() + "mutex-.._x_y.lock");
}

TEST_F(NamedMutexTest, WithoutARuntimeFolderAPrivateOneIsMade) {
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = platform::RuntimeFolder();
  ASSERT_FALSE(folder.empty());
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
}

TEST_F(NamedMutexTest, ExistsOnlyWhileAnotherHolderHasIt) {
  EXPECT_FALSE(ExistsForAnotherProcess("Program Update"));
  {
    platform::NamedMutexHolder holder("Program Update");
    ASSERT_TRUE(holder.Held());
    EXPECT_TRUE(ExistsForAnotherProcess("Program Update"));
    EXPECT_FALSE(ExistsForAnotherProcess("Other Name"));
    // A second holder is refused while the first has it.
    platform::NamedMutexHolder second("Program Update");
    EXPECT_FALSE(second.Held());
  }
  EXPECT_FALSE(ExistsForAnotherProcess("Program Update"));
}

TEST_F(NamedMutexTest, AHolderIsNotRefusedBecauseSomeoneIsAskingAtThatMoment) {
  // Asking holds a shared lock for an instant; a program polling the
  // question must not keep the holder from taking the mutex.
  std::atomic<bool> stop{false};
  std::atomic<long> asked{0};
  std::thread asker([&] {
    while (!stop) asked += platform::NamedMutexExists("Program Update") ? 0 : 1;
  });
  while (asked == 0) std::this_thread::yield();
  int held = 0;
  for (int i = 0; i < 2000; ++i) held += platform::NamedMutexHolder("Program Update").Held();
  stop = true;
  asker.join();
  EXPECT_EQ(held, 2000);
}

TEST_F(NamedMutexTest, AskingDoesNotTakeTheMutex) {
  // Two programs asking at once do not see each other as holders.
  EXPECT_FALSE(platform::NamedMutexExists("Program Update"));
  EXPECT_FALSE(ExistsForAnotherProcess("Program Update"));
  platform::NamedMutexHolder holder("Program Update");
  EXPECT_TRUE(holder.Held());
}

}  // namespace
