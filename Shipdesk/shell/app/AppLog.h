#pragma once
// Lines of the application log at level ST, from fixed texts written here in
// UTF-8; the log holds code page 936 bytes. Nothing while there is no logger.

#include "AppLogger.h"
#include "Logger.h"
#include "platform/CodePage.h"

inline void LogAppText(const char* utf8Text) {
  if (g_pAppLogger) g_pAppLogger->Log("%s", platform::Utf8ToAnsiText(utf8Text).c_str());
}
