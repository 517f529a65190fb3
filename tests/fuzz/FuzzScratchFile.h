#pragma once
// Files of this fuzzer process's own, for inputs that must come from a file:
// each lives in a private folder made once per process (mode 0700, unique,
// in the system temporary folder: TMPDIR, else /tmp) and removed with
// everything in it when the process ends normally. Nothing is written
// anywhere else, so runs side by side never meet.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class CFuzzScratchFolder {
 public:
  static const std::filesystem::path& Path() {
    static const CFuzzScratchFolder folder;
    return folder.m_path;
  }

  CFuzzScratchFolder(const CFuzzScratchFolder&) = delete;
  CFuzzScratchFolder& operator=(const CFuzzScratchFolder&) = delete;

 private:
  CFuzzScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shipdesk-fuzz-XXXXXX").string();
    // No folder of its own, no run: a shared fallback is what this avoids.
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    m_path = pattern;
  }
  ~CFuzzScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }

  std::filesystem::path m_path;
};

// A new empty file in the process's scratch folder, named after `stem`.
inline std::string MakeFuzzScratchFile(const std::string& stem) {
  std::string pattern = (CFuzzScratchFolder::Path() / (stem + "-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) ::abort();
  ::close(fd);
  return pattern;
}
