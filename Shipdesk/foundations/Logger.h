#pragma once
// Timestamped text log with level bits, a dated or a single file name, and a
// reopen every 3001 lines (the only moment a dated log moves to the current
// date). Each line is "[" level "]" "%Y-%m-%d %H:%M:%S" " " message, ended
// by CR LF as in the Windows text-mode files the log readers expect. The
// message keeps the caller's code page bytes, except that session ids are
// masked and control bytes (CR and LF among them) are escaped (LogText.h):
// a message is always exactly one line.
//
// Folders are given the Windows way (".\log\", "c:\") and mapped with
// platform::NativePath when the file is opened; the logger never creates a
// folder: while its file cannot be opened, lines are counted and dropped.

#include <atomic>
#include <cstdarg>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WinTypes.h"

class CLogger {
 public:
  // Where the logger reads the current time; tests inject their own clock so
  // a date change needs no waiting.
  using TimeSource = std::function<std::time_t()>;

  CLogger();
  ~CLogger();
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  // Each returns 0; failures are never reported.
  int SetDir(const std::string& dir);
  int SetName(const std::string& name, int singleFile);
  int SetLevel(int selector);

  // printf-style; text from outside belongs in the arguments ("%s"), never in
  // the format. A format that does not format (a stray "%") writes nothing.
  int Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int LogLevel(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  void Close();
  void Reopen();
  // One finished message at `level`, taken whole: a NUL or any other control
  // byte in it is escaped, never an end. Text from a page or a server goes
  // here (or as a "%s" argument when it cannot hold a NUL).
  void WriteLine(int level, const std::string& message);
  std::string FormatNow(const char* format) const;
  static const char* LevelName(int level);

  void SetTimeSource(TimeSource source);

  // Public, as callers may assign it directly (the timing log sets 15).
  std::atomic<DWORD> m_levelMask{7};

 private:
  void Format(int level, const char* format, va_list args);
  void CloseFile();
  void ReopenFile();

  std::mutex m_lock;
  const DWORD m_maxLines = 3000;
  std::string m_name = "VodozUruvu";
  std::string m_path;
  std::string m_dir = "C:\\log";
  std::unique_ptr<std::ofstream> m_file;
  DWORD m_lineCount = 0;
  int m_singleFile = 0;
  TimeSource m_now;
};
