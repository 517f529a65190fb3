#pragma once
// The temporary-label cleanup worker started at each start-up: label files
// in the settings' temporary folder are deleted once their creation or
// last-write time is more than 30 whole days old.

#include <string>

#include "platform/WinTypes.h"

// The Windows broken-down time, as GetSystemTime fills it (UTC here).
struct SYSTEMTIME {
  WORD wYear = 1601;
  WORD wMonth = 1;
  WORD wDayOfWeek = 0;
  WORD wDay = 1;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// Whole seconds from `first` to `second` (second minus first), each reduced
// to whole seconds since 1970 rounding toward zero, as the file-time
// arithmetic does.
int SecondsBetween(const SYSTEMTIME& first, const SYSTEMTIME& second);

// Seconds since 1970 (with milliseconds) broken down in UTC.
SYSTEMTIME SystemTimeFromUnix(long long seconds, int milliseconds = 0);

// The file's creation and last-write times. Linux keeps a creation (birth)
// time only on some file systems: where statx reports none, the inode's
// change time stands in, the nearest thing to "when this file came here".
// False when the file cannot be examined.
bool GetFileTimes(const std::string& path, SYSTEMTIME* creation, SYSTEMTIME* lastWrite);

// The worker: 0 when the settings name no temporary folder, 1 otherwise.
// The parameter is ignored.
UINT TempCleanupThreadProc(void* pParam);

// Age limit in whole days; a file older than this by either time goes.
inline constexpr int kTempFileMaxAgeDays = 30;
