// Reading a small file at a path someone else may have planted something at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "WorkFolder.h"
#include "platform/BoundedFile.h"

namespace {

namespace fs = std::filesystem;
using testing_support::WorkFolder;

constexpr std::size_t kBound = 64;

TEST(BoundedFile, ReadsOnlyARegularFileWithinTheBound) {
  WorkFolder work;
  const fs::path path = work.path() / "result.tmp";
  const fs::path regular = work.path() / "regular.txt";
  testing_support::WriteFileBytes(regular, "text");
  const struct {
    const char* name;
    std::function<void()> plant;
    std::optional<std::string> read;
  } cases[] = {
      {"missing", [] {}, std::nullopt},
      {"empty file", [&] { testing_support::WriteFileBytes(path, ""); }, std::string()},
      {"bytes as they are", [&] { testing_support::WriteFileBytes(path, std::string("a\r\n\0b", 5)); },
       std::string("a\r\n\0b", 5)},
      {"exactly the bound", [&] { testing_support::WriteFileBytes(path, std::string(kBound, 'x')); },
       std::string(kBound, 'x')},
      {"one byte past the bound", [&] { testing_support::WriteFileBytes(path, std::string(kBound + 1, 'x')); },
       std::nullopt},
      {"huge sparse file", [&] {
         testing_support::WriteFileBytes(path, "x");
         fs::resize_file(path, std::uintmax_t{8} << 30);
       }, std::nullopt},
      {"named pipe without a writer", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::nullopt},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, std::nullopt},
      {"link to a regular file", [&] { fs::create_symlink(regular, path); }, std::nullopt},
      {"folder", [&] { fs::create_directory(path); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    c.plant();
    EXPECT_EQ(platform::ReadBoundedRegularFile(path.string(), kBound), c.read);
  }
  EXPECT_EQ(platform::ReadBoundedRegularFile("/dev/zero", kBound), std::nullopt);
}

}  // namespace
