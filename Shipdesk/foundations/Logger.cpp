#include "Logger.h"

#include <cstdio>
#include <new>

#include "LogText.h"
#include "platform/CodePage.h"
#include "platform/WindowsPath.h"

namespace {

constexpr int kLevelStatus = 4;

}  // namespace

CLogger::CLogger() = default;

CLogger::~CLogger() { Close(); }

int CLogger::SetDir(const std::string& dir) {
  std::lock_guard guard(m_lock);
  if (!dir.empty()) m_dir = dir;
  return 0;
}

int CLogger::SetName(const std::string& name, int singleFile) {
  std::lock_guard guard(m_lock);
  m_name = name;
  m_singleFile = singleFile;
  ReopenFile();
  return 0;
}

int CLogger::SetLevel(int selector) {
  switch (selector) {
    case 2:
      m_levelMask = 3;
      break;
    case 8:
      m_levelMask = 15;
      break;
    default:
      m_levelMask = 7;
      break;
  }
  return 0;
}

int CLogger::Log(const char* format, ...) {
  if (!format || (m_levelMask & kLevelStatus) == 0) return 0;
  va_list args;
  va_start(args, format);
  Format(kLevelStatus, format, args);
  va_end(args);
  return 0;
}

int CLogger::LogLevel(int level, const char* format, ...) {
  if (!format || (m_levelMask & static_cast<DWORD>(level)) == 0) return 0;
  va_list args;
  va_start(args, format);
  Format(level, format, args);
  va_end(args);
  return 0;
}

// Formats into a buffer measured first, so a message has no length limit.
// vsnprintf answers a negative length for a format it cannot use (a trailing
// "%") or a text beyond 2 GiB: such a message is not written.
void CLogger::Format(int level, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return;
  std::string message;
  try {
    message.assign(static_cast<size_t>(length) + 1, '\0');
  } catch (const std::bad_alloc&) {
    return;
  }
  std::vsnprintf(message.data(), message.size(), format, args);
  message.resize(static_cast<size_t>(length));
  WriteLine(level, message);
}

void CLogger::WriteLine(int level, const std::string& message) {
  std::lock_guard guard(m_lock);
  if ((static_cast<DWORD>(level) & m_levelMask) == 0) return;
  try {
    std::string stored;
    stored.reserve(message.size() + 32);
    stored += '[';
    stored += LevelName(level);
    stored += ']';
    stored += FormatNow("%Y-%m-%d %H:%M:%S");
    stored += ' ';
    // One message, one line: no page or server text can start a line of its
    // own or put the session id into the log.
    stored += EscapeControlBytes(MaskSessionIds(message));
    stored += "\r\n";

    if (m_maxLines == 0 || m_lineCount > m_maxLines) ReopenFile();
    if (m_file && m_file->is_open()) {
      m_file->write(stored.data(), static_cast<std::streamsize>(stored.size()));
      m_file->flush();
    }
    ++m_lineCount;
  } catch (...) {
    // A line that cannot be built or written is lost; the caller carries on.
  }
}

void CLogger::Close() {
  std::lock_guard guard(m_lock);
  CloseFile();
}

void CLogger::Reopen() {
  std::lock_guard guard(m_lock);
  ReopenFile();
}

void CLogger::CloseFile() {
  if (!m_file) return;
  m_file->flush();
  m_file->close();
  m_file.reset();
}

void CLogger::ReopenFile() {
  CloseFile();
  m_lineCount = 0;
  try {
    m_path = m_dir + "\\" + m_name;
    if (!m_singleFile) m_path += "_" + FormatNow("%Y-%m-%d");
    m_path += ".log";
    // The names are ANSI (code page 936) texts; file names here are UTF-8.
    const std::string file = platform::NativePath(platform::AnsiToUtf8Text(m_path));
    m_file = std::make_unique<std::ofstream>(file, std::ios::out | std::ios::app | std::ios::binary);
  } catch (...) {
    // No file: lines are counted and dropped until a later reopen succeeds.
  }
}

std::string CLogger::FormatNow(const char* format) const {
  const std::time_t now = m_now ? m_now() : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64] = {};
  if (!format || std::strftime(buffer, sizeof buffer, format, &local) == 0) return "";
  return buffer;
}

const char* CLogger::LevelName(int level) {
  switch (level) {
    case 1:
      return "ER";
    case 2:
      return "TR";
    case 4:
      return "ST";
    case 8:
      return "AL";
    default:
      return "SYSTEM";
  }
}

void CLogger::SetTimeSource(TimeSource source) {
  std::lock_guard guard(m_lock);
  m_now = std::move(source);
}
