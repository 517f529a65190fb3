#include "MachineFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace probes {
namespace {

constexpr size_t kMaxAttributeBytes = 4096;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

}  // namespace

std::optional<std::string> ReadMachineFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(kMaxAttributeBytes, '\0');
  size_t used = 0;
  bool failed = false;
  while (used < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got <= 0) break;
    used += static_cast<size_t>(got);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  bytes.resize(used);
  return bytes;
}

std::optional<std::string> ReadAttribute(const std::string& path) {
  std::optional<std::string> text = ReadMachineFile(path);
  if (text && !text->empty() && text->back() == '\n') text->pop_back();
  return text;
}

std::string TrimWhiteSpace(std::string_view text) {
  const size_t begin = text.find_first_not_of(kWhiteSpace);
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace probes
