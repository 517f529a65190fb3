#include "TempCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "OptionCtrl.h"
#include "platform/FileAttributes.h"
#include "platform/WindowsPath.h"

namespace {

constexpr int kSecondsPerDay = 86400;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long DaysFromCivil(int year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Milliseconds since 1970; what the file time holds, in a unit we can use.
long long UnixMilliseconds(const SYSTEMTIME& time) {
  const long long days = DaysFromCivil(time.wYear, time.wMonth, time.wDay);
  return ((days * 24 + time.wHour) * 60 + time.wMinute) * 60000LL + time.wSecond * 1000LL + time.wMilliseconds;
}

SYSTEMTIME Now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return SystemTimeFromUnix(ms / 1000, static_cast<int>(ms % 1000));
}

int AgeInDays(const SYSTEMTIME& fileTime, const SYSTEMTIME& now) { return SecondsBetween(fileTime, now) / kSecondsPerDay; }

}  // namespace

int SecondsBetween(const SYSTEMTIME& first, const SYSTEMTIME& second) {
  // Integer division truncates toward zero, as the file-time division does
  // (times before 1970 round up toward it).
  const long long firstSeconds = UnixMilliseconds(first) / 1000;
  const long long secondSeconds = UnixMilliseconds(second) / 1000;
  return static_cast<int>(secondSeconds - firstSeconds);
}

SYSTEMTIME SystemTimeFromUnix(long long seconds, int milliseconds) {
  const std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&whole, &parts);
  SYSTEMTIME time;
  time.wYear = static_cast<WORD>(parts.tm_year + 1900);
  time.wMonth = static_cast<WORD>(parts.tm_mon + 1);
  time.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  time.wDay = static_cast<WORD>(parts.tm_mday);
  time.wHour = static_cast<WORD>(parts.tm_hour);
  time.wMinute = static_cast<WORD>(parts.tm_min);
  time.wSecond = static_cast<WORD>(parts.tm_sec);
  time.wMilliseconds = static_cast<WORD>(milliseconds);
  return time;
}

bool GetFileTimes(const std::string& path, SYSTEMTIME* creation, SYSTEMTIME* lastWrite) {
  // statx reads the inode without opening the file.
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME | STATX_CTIME, &info) != 0) {
    return false;
  }
  const statx_timestamp born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime;
  *creation = SystemTimeFromUnix(born.tv_sec, static_cast<int>(born.tv_nsec / 1000000));
  *lastWrite = SystemTimeFromUnix(info.stx_mtime.tv_sec, static_cast<int>(info.stx_mtime.tv_nsec / 1000000));
  return true;
}

UINT TempCleanupThreadProc(void*) {
  const CString tempPath = COptionCtrl::GetOptionData().GetTempPathA();
  if (tempPath.empty()) return 0;
  std::string folder = platform::NativePath(tempPath);
  if (folder.back() != '/') folder.push_back('/');
  DIR* directory = ::opendir(folder.c_str());
  if (!directory) return 1;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    struct stat kind {};
    if (::lstat(path.c_str(), &kind) != 0 || S_ISDIR(kind.st_mode)) continue;
    // Windows refuses to delete a read-only file; so does the cleanup here.
    if (platform::GetFileAttributes(path) & platform::kAttributeReadOnly) continue;
    SYSTEMTIME created;
    SYSTEMTIME written;
    if (!GetFileTimes(path, &created, &written)) continue;
    const SYSTEMTIME now = Now();
    if (AgeInDays(written, now) > kTempFileMaxAgeDays || AgeInDays(created, now) > kTempFileMaxAgeDays) {
      ::unlink(path.c_str());  // a file that cannot go is passed over
    }
  }
  ::closedir(directory);
  return 1;
}
