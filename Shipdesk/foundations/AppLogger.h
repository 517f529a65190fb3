#pragma once
// The process-wide application log. Start-up creates it before the login and
// lets it go at the end; before, after, and in tests that install none, there
// is no logger. Code anywhere logs through the functions below, which write
// nothing while there is none, so no caller checks for it.

#include <string>

class CLogger;

// The installed logger; only start-up (and a test's fixture) sets it.
extern CLogger* g_pAppLogger;

// One finished message at `level`, taken whole (CLogger::WriteLine).
void AppLogLine(int level, const std::string& message);
// printf-style at level ST (CLogger::Log); outside text only as an argument.
void AppLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style at `level` (CLogger::LogLevel).
void AppLogLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A fixed text, given in UTF-8, as code page 936 bytes: at level 1 ("ER")
// and at level ST.
void LogErrorText(const char* utf8Text);
void LogAppText(const char* utf8Text);
