#pragma once
// A fresh folder for one test: created under the system temporary folder, made
// the working folder while the object lives, and removed afterwards. The
// registry hives and the XDG config folder point into it, so no test touches
// the user's real files.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Registry.h"

namespace testing_support {

class WorkFolder {
 public:
  WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shipdesk-test-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_path);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) m_previousXdg = xdg;
    ::setenv("XDG_CONFIG_HOME", (m_path / "config").c_str(), 1);
    platform::SetRegistryFolder((m_path / "registry").string());
    platform::SetHiveFile(platform::RegistryHive::LocalMachine, "");
    platform::SetHiveFile(platform::RegistryHive::CurrentUser, "");
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    if (m_previousXdg.empty()) {
      ::unsetenv("XDG_CONFIG_HOME");
    } else {
      ::setenv("XDG_CONFIG_HOME", m_previousXdg.c_str(), 1);
    }
    platform::SetRegistryFolder("");
    std::filesystem::remove_all(m_path, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_previous;
  std::string m_previousXdg;
};

inline std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file another process appends lines to can be seen created but not yet
// written; this holds once it has at least one whole line.
inline bool HoldsWholeLines(const std::filesystem::path& file) {
  const std::string bytes = ReadFileBytes(file);
  return !bytes.empty() && bytes.back() == '\n';
}

inline void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testing_support
