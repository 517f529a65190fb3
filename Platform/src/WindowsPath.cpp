#include "platform/WindowsPath.h"

#include <cctype>
#include <cstdlib>

namespace platform {

std::string NativePath(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const bool driveRoot = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                         path[1] == ':' && path[2] == '/';
  if (driveRoot) path = "./log/" + path.substr(3);
  return path;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp && *tmp) ? tmp : "/tmp";
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

}  // namespace platform
