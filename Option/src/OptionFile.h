#pragma once
// The configuration file held as its lines, with single-key reads and writes
// in INI-style sections. Lines are bytes of code page 936; Save ends each line
// with CR LF and leaves the file hidden.

#include <mutex>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class COptionFile {
 public:
  explicit COptionFile(std::string path = "Product.ini");

  // The one store the facade uses.
  static COptionFile& Instance();

  void SetPath(const std::string& path);
  const std::string& Path() const { return m_path; }

  BOOL Load();
  BOOL Save();

  CString GetValue(const CString& section, const CString& key, const CString& defaultValue);
  void SetValue(const CString& section, const CString& key, const CString& value);

  const std::vector<CString>& Lines() const { return m_lines; }

  // Back to a store that never loaded (tests only).
  void Reset(const std::string& path);

 private:
  // Index range [first, end) of the lines of the first section named `section`;
  // first is the header's index. Returns false when no header has that name.
  bool FindSection(const CString& section, size_t& header, size_t& end) const;

  static std::mutex& FileLock();

  BOOL m_opened = FALSE;
  bool m_loadAttempted = false;
  std::vector<CString> m_lines;
  std::string m_path;
};
