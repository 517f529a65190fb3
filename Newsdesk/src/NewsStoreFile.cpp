#include "NewsStoreFile.h"

#include <cstdio>
#include <system_error>
#include <filesystem>

namespace newsdesk {

std::string SetAsideCorruptFile(const std::string& path, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::error_code error;
  std::string aside = path + ".corrupt-" + stamp;
  for (int n = 2; std::filesystem::symlink_status(aside, error).type() != std::filesystem::file_type::not_found; ++n) {
    if (n > 99) return {};
    aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  }
  if (std::rename(path.c_str(), aside.c_str()) != 0) return {};
  // A journal left beside the new file would be played back into it.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string journal = path + suffix;
    if (std::filesystem::symlink_status(journal, error).type() != std::filesystem::file_type::not_found)
      std::rename(journal.c_str(), (aside + suffix).c_str());
  }
  return aside;
}

}  // namespace newsdesk
