#pragma once
// Named mutexes between processes of one user, as CreateMutex names them:
// an advisory lock (flock) on a file named after the mutex in the user's
// runtime folder. The lock goes with the process, so a crashed holder never
// leaves it behind. "Already exists" means another process holds it.

#include <string>

#include "platform/PlatformExport.h"

namespace platform {

// $XDG_RUNTIME_DIR, else a folder of this user's own under /tmp (created
// with mode 0700); with a trailing "/". Empty when neither can be had.
PLATFORM_EXPORT std::string RuntimeFolder();

// The file that stands for the mutex `name` (characters other than letters,
// digits, "-", "_" and "." become "_").
PLATFORM_EXPORT std::string NamedMutexFile(const std::string& name);

// Holds the named mutex while the object lives (the update worker's
// CreateMutex with ownership).
class PLATFORM_EXPORT NamedMutexHolder {
 public:
  explicit NamedMutexHolder(const std::string& name);
  ~NamedMutexHolder();
  NamedMutexHolder(const NamedMutexHolder&) = delete;
  NamedMutexHolder& operator=(const NamedMutexHolder&) = delete;

  // False when another process holds it (or the file cannot be opened).
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// CreateMutex without ownership followed at once by CloseHandle, and the
// question whether the mutex already existed: true when another process
// holds it now. A lock file that cannot be opened counts as not held.
PLATFORM_EXPORT bool NamedMutexExists(const std::string& name);

}  // namespace platform
