#include "platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

std::optional<std::string> ReadBoundedRegularFile(const std::string& path, std::size_t maxBytes) {
  // O_NONBLOCK: opening a named pipe does not wait for its writer;
  // O_NOFOLLOW: a link (to /dev/zero, say) is refused, not followed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) <= maxBytes) {
    // One byte more than allowed tells a file that grew meanwhile.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    bool failed = false;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      got += static_cast<std::size_t>(n);
      // It grew meanwhile: read on, still never more than one byte past the bound.
      if (got == text.size() && got <= maxBytes) text.resize(std::min(maxBytes + 1, got * 2 + 1));
    }
    if (!failed && got <= maxBytes) {
      text.resize(got);
      bytes = std::move(text);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace platform
