#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/WindowsPath.h"

namespace platform {

int OpenPrivateFolder(const std::string& folder) {
  // A trailing "/" would make the system follow a link whatever the flags say.
  const size_t end = folder.find_last_not_of('/');
  if (end == std::string::npos) return -1;
  const std::string path = folder.substr(0, end + 1);
  ::mkdir(path.c_str(), 0700);
  // O_NOFOLLOW: a link planted under our name is refused, never followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  if (ok && (info.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
  if (ok) return fd;
  ::close(fd);
  return -1;
}

bool EnsurePrivateFolder(const std::string& folder) {
  const int fd = OpenPrivateFolder(folder);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string PrivateFolderRefusal(const std::string& folder) {
  const size_t end = folder.find_last_not_of('/');
  if (end == std::string::npos) return "is no folder name";
  struct stat info {};
  if (::lstat(folder.substr(0, end + 1).c_str(), &info) != 0) {
    return std::string("cannot be made: ") + std::strerror(errno);
  }
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  if (info.st_uid != ::geteuid()) return "belongs to user " + std::to_string(info.st_uid);
  if ((info.st_mode & 077) != 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("cannot be made private (mode ") + mode + ")";
  }
  return {};
}

bool NarrowToOwner(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode));
  if (ok && (info.st_mode & 077) != 0) ok = ::fchmod(fd, info.st_mode & 07700) == 0;
  ::close(fd);
  return ok;
}

void KeepNewFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

std::string UserTempFolder(const std::string& stem) {
  return TempFolder() + stem + "-" + std::to_string(::geteuid()) + "/";
}

}  // namespace platform
