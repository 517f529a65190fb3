#pragma once
// Helpers for the logger tests: a fixed local time and the lines of a log file.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "WorkFolder.h"

namespace logger_test {

inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// The file's lines, split at the CR LF pairs the logger stores.
inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  const std::string bytes = testing_support::ReadFileBytes(file);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));  // an unterminated rest
  return lines;
}

}  // namespace logger_test
