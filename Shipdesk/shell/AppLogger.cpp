#include "AppLogger.h"

#include "Logger.h"
#include "platform/CodePage.h"

CLogger* g_pAppLogger = nullptr;

void LogErrorText(const char* utf8Text) {
  if (g_pAppLogger) g_pAppLogger->LogLevel(1, "%s", platform::Utf8ToAnsiText(utf8Text).c_str());
}
