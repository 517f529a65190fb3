// Any bytes as the server's version text and our own, split at the first
// newline: read into numbers and compared as the update check does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "UpdateChecker.h"

namespace {

struct Numbers {
  int major, minor, build;
};

Numbers Parse(const CString& text) {
  Numbers numbers{};
  CUpdateChecker::ParseVersion(text, numbers.major, numbers.minor, numbers.build);
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const CString local = text.substr(0, newline);
  const CString server = newline == std::string::npos ? CString() : text.substr(newline + 1);

  // The numbers read, written back as a version, read the same.
  for (const CString& version : {local, server}) {
    const Numbers read = Parse(version);
    const Numbers again =
        Parse(std::to_string(read.major) + "." + std::to_string(read.minor) + "." + std::to_string(read.build));
    FUZZ_CHECK(read.major == again.major && read.minor == again.minor && read.build == again.build);
  }

  CUpdateChecker checker;
  const int forward = checker.CompareVersion(local, server);
  FUZZ_CHECK(forward == 0 || forward == 1);
  FUZZ_CHECK(checker.CompareVersion(local, local) == 1 || local.empty());
  // A newer server version is never also older than ours.
  if (forward == 0 && !local.empty() && !server.empty()) FUZZ_CHECK(checker.CompareVersion(server, local) == 1);
  return 0;
}
