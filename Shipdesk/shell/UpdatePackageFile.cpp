#include "UpdatePackageFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/PrivateFolder.h"

extern char** environ;

namespace update {
namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Ends a forked copy of this process at once: no exit handler of the C
// library, of Qt or of a sanitizer runs in the copy (a sanitizer would
// report the parent's worker threads from there).
[[noreturn]] void EndCopy(int status) {
  ::syscall(SYS_exit_group, status);
  ::_exit(status);
}

constexpr int kAllSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
// Where the started package finds its sealed copy when it is a script.
constexpr int kScriptDescriptor = 3;

bool IsScript(int fd) {
  char head[2] = {};
  return ::pread(fd, head, sizeof head, 0) == 2 && head[0] == '#' && head[1] == '!';
}

// In the forked copy: every descriptor from `first` on is closed at the
// exec. Async-signal-safe (system calls only).
void CloseOnExecFrom(int first) {
  if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // A kernel without close_range: each one in turn, up to the limit.
  struct rlimit limit {};
  int last = 65535;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 1u << 20) {
    last = static_cast<int>(limit.rlim_cur) - 1;
  }
  for (int fd = first; fd <= last; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Runs the sealed copy `fd` in a grandchild in a session of its own, so the
// package is nobody's child here and outlives us. A pipe that the exec
// closes tells whether the start succeeded: either copy writes errno into
// it on failure.
bool StartDetached(int fd, bool script, const std::string& argv0, std::string& why) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    why = SystemError("pipe");
    return false;
  }
  char* argv[] = {const_cast<char*>(argv0.c_str()), nullptr};
  char** envp = environ;
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on: other threads were running.
    int reportFd = report[1];
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      // Our end-signal handler would speak into the client's pipe until the
      // exec; a signal its starter ignores stays ignored.
      for (int end : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(end, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) ::signal(end, SIG_DFL);
      }
      sigset_t none;
      ::sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      // The report pipe keeps out of the sealed copy's place.
      if (reportFd == kScriptDescriptor) reportFd = ::fcntl(reportFd, F_DUPFD_CLOEXEC, kScriptDescriptor + 1);
      // The sealed copy as descriptor 3 (dup2 leaves it open across the
      // exec), everything of ours above it closed at the exec.
      bool placed = reportFd >= 0;
      if (placed && fd != kScriptDescriptor) placed = ::dup2(fd, kScriptDescriptor) == kScriptDescriptor;
      if (placed && fd == kScriptDescriptor) placed = ::fcntl(fd, F_SETFD, 0) == 0;
      if (placed) {
        CloseOnExecFrom(kScriptDescriptor + 1);
        // A program needs no descriptor for itself; a script's interpreter
        // reads /dev/fd/3.
        if (script || ::fcntl(kScriptDescriptor, F_SETFD, FD_CLOEXEC) == 0) ::fexecve(kScriptDescriptor, argv, envp);
      }
    }
    if (grandchild > 0) EndCopy(0);
    // The exec or the second fork failed.
    const int error = errno;
    if (reportFd >= 0) [[maybe_unused]] const ssize_t sent = ::write(reportFd, &error, sizeof error);
    EndCopy(127);
  }
  ::close(report[1]);
  if (child < 0) {
    why = SystemError("fork");
    ::close(report[0]);
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got != 0) {
    why = std::string("start: ") + (got == static_cast<ssize_t>(sizeof error) ? std::strerror(error) : "no report");
    return false;
  }
  return true;
}

// Copies `from` (read from its start) into `to`, at most `maxBytes`.
bool CopyBytes(int from, int to, std::uint64_t maxBytes, std::string& why) {
  std::vector<char> block(256 * 1024);
  std::uint64_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(from, block.data(), block.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = SystemError("read the package");
      return false;
    }
    if (got == 0) return true;
    offset += static_cast<std::uint64_t>(got);
    if (offset > maxBytes) {
      why = "the package grew past " + std::to_string(maxBytes) + " bytes";
      return false;
    }
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(to, block.data() + written, static_cast<size_t>(got - written));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        why = SystemError("copy the package into memory");
        return false;
      }
      written += put;
    }
  }
}

}  // namespace

void ClearFolderAt(int folderFd) {
  const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* folder = ::fdopendir(listing);
  if (!folder) {
    ::close(listing);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  for (const std::string& name : names) {
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode)) continue;
    ::unlinkat(folderFd, name.c_str(), 0);
  }
}

PackageFile::~PackageFile() { Close(); }

void PackageFile::Close() {
  CloseIfOpen(m_sealed);
  CloseIfOpen(m_fd);
  CloseIfOpen(m_folder);
}

bool PackageFile::Create(const std::string& folder, const std::string& name, std::string& why) {
  Close();
  m_name = name;
  m_folder = platform::OpenPrivateFolder(folder);
  if (m_folder < 0) {
    why = "the update folder " + folder + " is not a private folder of ours";
    return false;
  }
  ClearFolderAt(m_folder);
  m_fd = ::openat(m_folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (m_fd < 0) {
    why = SystemError("create " + folder + name);
    return false;
  }
  struct stat info {};
  if (::fstat(m_fd, &info) != 0) {
    why = SystemError("stat " + name);
    return false;
  }
  m_device = info.st_dev;
  m_inode = info.st_ino;
  return true;
}

bool PackageFile::FinishWriting(std::string& why) {
  if (m_fd < 0) {
    why = "no package file";
    return false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
  const int reading = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (reading < 0 || ::fstat(reading, &info) != 0 || info.st_dev != m_device || info.st_ino != m_inode) {
    why = SystemError("reopen the package read-only");
    if (reading >= 0) ::close(reading);
    return false;
  }
  ::close(m_fd);
  m_fd = reading;
  return true;
}

bool PackageFile::Seal(std::uint64_t maxBytes, std::string& why) {
  CloseIfOpen(m_sealed);
  if (m_fd < 0) {
    why = "no package file";
    return false;
  }
  m_sealed = ::memfd_create(m_name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (m_sealed < 0) {
    why = SystemError("memfd_create");
    return false;
  }
  if (!CopyBytes(m_fd, m_sealed, maxBytes, why)) {
    CloseIfOpen(m_sealed);
    return false;
  }
  if (::fcntl(m_sealed, F_ADD_SEALS, kAllSeals) != 0 || ::fcntl(m_sealed, F_GET_SEALS) != kAllSeals) {
    why = SystemError("seal the package copy");
    CloseIfOpen(m_sealed);
    return false;
  }
  return true;
}

std::string PackageFile::Sha256() const {
  if (m_sealed < 0 || sodium_init() < 0) return {};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> block(256 * 1024);
  std::uint64_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(m_sealed, block.data(), block.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {};
    if (got == 0) break;
    offset += static_cast<std::uint64_t>(got);
    crypto_hash_sha256_update(&state, block.data(), static_cast<unsigned long long>(got));
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * sizeof digest + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool PackageFile::Start(std::string& why) {
  if (m_sealed < 0) {
    why = "no sealed package";
    return false;
  }
  return StartDetached(m_sealed, IsScript(m_sealed), m_name, why);
}

void PackageFile::Remove() {
  if (m_folder < 0 || m_name.empty()) return;
  struct stat info {};
  if (::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == m_device &&
      info.st_ino == m_inode) {
    ::unlinkat(m_folder, m_name.c_str(), 0);
  }
}

}  // namespace update
