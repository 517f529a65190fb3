#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdlib>

#include "platform/PrivateFolder.h"

namespace platform {
namespace {

// Opens the lock file and tries the lock (LOCK_EX or LOCK_SH); the
// descriptor when it was got, -1 otherwise. `busy` tells a lock held
// elsewhere from a failure.
int TryLock(const std::string& name, int operation, bool* busy) {
  *busy = false;
  const std::string file = NamedMutexFile(name);
  if (file.empty()) return -1;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, operation | LOCK_NB) != 0) {
    *busy = errno == EWOULDBLOCK;
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string RuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string folder = runtime;
    if (folder.back() != '/') folder.push_back('/');
    return folder;
  }
  // A folder of our own: another user must not be able to take our names.
  const std::string folder = UserTempFolder("shipdesk-runtime");
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string NamedMutexFile(const std::string& name) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  std::string safe = name;
  for (char& c : safe) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    if (!plain) c = '_';
  }
  return folder + "mutex-" + safe + ".lock";
}

NamedMutexHolder::NamedMutexHolder(const std::string& name) {
  // Someone asking whether the mutex exists holds a shared lock for a moment:
  // the holder tries again for a short while before it counts as refused.
  constexpr auto kPatience = std::chrono::milliseconds(250);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  bool busy = false;
  m_fd = TryLock(name, LOCK_EX, &busy);
  while (m_fd < 0 && busy && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_fd = TryLock(name, LOCK_EX, &busy);
  }
}

NamedMutexHolder::~NamedMutexHolder() {
  if (m_fd >= 0) ::close(m_fd);
}

bool NamedMutexExists(const std::string& name) {
  // A shared lock: two programs asking at the same moment do not see each
  // other as a holder.
  bool busy = false;
  const int fd = TryLock(name, LOCK_SH, &busy);
  if (fd >= 0) ::close(fd);
  return busy;
}

}  // namespace platform
