#pragma once
// What a test's own fixed shell command (a tool run on the test's own files:
// lpstat, pdftotext, zbarimg) writes to its standard output.

#include <cstdio>
#include <string>

namespace testing_support {

inline std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

}  // namespace testing_support
