#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/WindowsPath.h"

namespace {

TEST(WindowsPath, MapsTheDesignsPaths) {
  const struct {
    const char* windows;
    const char* native;
  } cases[] = {
      {".\\log\\", "./log/"},
      {".\\userdata\\FVGroup.db", "./userdata/FVGroup.db"},
      {"c:\\", "./log/"},
      {"C:\\excelOP_2026-12-17.log", "./log/excelOP_2026-12-17.log"},
      {"/tmp/pdfdownload/", "/tmp/pdfdownload/"},
      {"FvOption.cfg", "FvOption.cfg"},
      {"", ""},
      {"c:", "c:"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NativePath(c.windows), c.native) << c.windows;
}

TEST(WindowsPath, TempFolderEndsWithASlash) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(platform::TempFolder(), "/var/tmp/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(platform::TempFolder(), "/tmp/");
  if (old) ::setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
