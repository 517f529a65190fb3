#include "OptionFile.h"

#include <unistd.h>

#include <cstdio>

#include "IniLine.h"
#include "platform/FileAttributes.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  std::fclose(file);
  return true;
}

std::vector<CString> SplitLines(const std::string& bytes) {
  std::vector<CString> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = bytes.size();
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines.emplace_back(bytes, start, stop - start);
    start = end + 1;
  }
  return lines;
}

// Writes the lines to a fresh file beside the target and renames it over the
// target, so a crash or a full disk never leaves a half-written configuration.
bool WriteLinesAtomically(const std::string& path, const std::vector<CString>& lines) {
  const std::string temp = path + ".new";
  FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return false;
  bool ok = true;
  for (const CString& line : lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
  }
  ok = std::fflush(file) == 0 && ok;
  ok = ::fsync(::fileno(file)) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

bool SameKey(const CString& line, const CString& key) {
  const auto entry = inifile::ParseEntry(line);
  return entry && entry->key == key;
}

}  // namespace

COptionFile::COptionFile(std::string path) : m_path(std::move(path)) {}

COptionFile& COptionFile::Instance() {
  static COptionFile instance("Product.ini");
  return instance;
}

std::mutex& COptionFile::FileLock() {
  static std::mutex lock;
  return lock;
}

void COptionFile::SetPath(const std::string& path) { m_path = path; }

void COptionFile::Reset(const std::string& path) {
  std::lock_guard guard(FileLock());
  m_opened = FALSE;
  m_loadAttempted = false;
  m_lines.clear();
  m_path = path;
}

BOOL COptionFile::Load() {
  std::lock_guard guard(FileLock());
  m_loadAttempted = true;
  std::string bytes;
  m_opened = ReadWholeFile(m_path, bytes) ? TRUE : FALSE;
  if (!m_opened) return FALSE;
  m_lines = SplitLines(bytes);
  return TRUE;
}

BOOL COptionFile::Save() {
  std::lock_guard guard(FileLock());
  platform::SetFileAttributes(m_path, platform::kAttributeNormal);
  m_opened = WriteLinesAtomically(m_path, m_lines) ? TRUE : FALSE;
  if (!m_opened) return FALSE;
  platform::SetFileAttributes(m_path, platform::kAttributeHidden);
  return TRUE;
}

bool COptionFile::FindSection(const CString& section, size_t& header, size_t& end) const {
  size_t i = 0;
  for (; i < m_lines.size(); ++i) {
    const auto name = inifile::SectionName(m_lines[i]);
    if (name && *name == section) break;
  }
  if (i == m_lines.size()) return false;
  header = i;
  for (end = i + 1; end < m_lines.size() && !inifile::SectionName(m_lines[end]); ++end) {
  }
  return true;
}

CString COptionFile::GetValue(const CString& section, const CString& key,
                              const CString& defaultValue) {
  if (!Load()) return defaultValue;
  size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) return defaultValue;
  for (size_t i = header + 1; i < end; ++i) {
    const auto entry = inifile::ParseEntry(m_lines[i]);
    if (entry && entry->hasValue && entry->key == key) return CString(entry->value);
  }
  return defaultValue;
}

void COptionFile::SetValue(const CString& section, const CString& key, const CString& value) {
  if (!m_loadAttempted) Load();
  const CString line = value.empty() ? key : key + "=" + value;
  size_t header = 0, end = 0;
  if (!FindSection(section, header, end)) {
    m_lines.push_back("[" + section + "]");
    m_lines.push_back(line);
    return;
  }
  for (size_t i = header + 1; i < end; ++i) {
    if (SameKey(m_lines[i], key)) {
      m_lines[i] = line;
      return;
    }
  }
  m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(end), line);
}
