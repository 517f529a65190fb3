#pragma once
// A file of this fuzzer process's own for inputs that must come from a file:
// made once, unique, in the system temporary folder (TMPDIR, else /tmp).
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::string MakeFuzzScratchFile(const std::string& stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::close(fd);
  return pattern;
}
