#include "AppLogger.h"

#include <cstdarg>

#include "Logger.h"
#include "platform/CodePage.h"

CLogger* g_pAppLogger = nullptr;

namespace {

constexpr int kLevelError = 1;
constexpr int kLevelStatus = 4;

void LogArgs(int level, const char* format, va_list args) {
  if (CLogger* logger = g_pAppLogger) logger->LogLevelArgs(level, format, args);
}

}  // namespace

void AppLogLine(int level, const std::string& message) {
  if (CLogger* logger = g_pAppLogger) logger->WriteLine(level, message);
}

void AppLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogArgs(kLevelStatus, format, args);
  va_end(args);
}

void AppLogLevel(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogArgs(level, format, args);
  va_end(args);
}

void LogErrorText(const char* utf8Text) { AppLogLevel(kLevelError, "%s", platform::Utf8ToAnsiText(utf8Text).c_str()); }

void LogAppText(const char* utf8Text) { AppLog("%s", platform::Utf8ToAnsiText(utf8Text).c_str()); }
