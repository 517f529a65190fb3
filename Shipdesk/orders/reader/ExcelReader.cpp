#include "ExcelReader.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "platform/XmlGuard.h"

namespace {

constexpr int kRowLabelOffset = 3;  // record index + 3 = the row label
constexpr unsigned char kCompoundFileMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A file's bytes and a NUL after them, unset before the read fills them. A
// large file goes to memory that asks for transparent huge pages: a 10 MB
// sheet then costs a handful of page faults instead of 2,600.
class FileText {
 public:
  bool Read(std::ifstream& file, std::size_t size) {
    constexpr std::size_t kHugePage = 2u << 20;
    const std::size_t capacity = (size + kHugePage) / kHugePage * kHugePage;  // room for the NUL
    const bool huge = size >= kHugePage;
    m_data.reset(static_cast<char*>(huge ? std::aligned_alloc(kHugePage, capacity) : std::malloc(size + 1)));
    if (!m_data) return false;
    if (huge) ::madvise(m_data.get(), capacity, MADV_HUGEPAGE);  // a hint: without it, small pages
    m_size = size;
    m_data.get()[size] = '\0';
    return static_cast<bool>(file.read(m_data.get(), static_cast<std::streamsize>(size)));
  }
  const char* c_str() const { return m_data.get(); }
  std::string_view view() const { return {m_data.get(), m_size}; }

 private:
  struct Free {
    void operator()(char* data) const { std::free(data); }
  };
  std::unique_ptr<char, Free> m_data;
  std::size_t m_size = 0;
};

// The whole file when it is at most kMaxXmlBytes long and does not start like a
// compound file (an Excel 97-2003 workbook, which is no XML anyway).
bool ReadXmlCandidate(const CString& path, FileText& text) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  if (size < 0 || static_cast<unsigned long long>(size) > CExcelReader::kMaxXmlBytes) return false;
  file.seekg(0);
  // The start first: a workbook is not read whole only to be turned down.
  char start[sizeof kCompoundFileMagic];
  if (size >= static_cast<std::streamoff>(sizeof start) && file.read(start, sizeof start) &&
      std::memcmp(start, kCompoundFileMagic, sizeof start) == 0) {
    return false;
  }
  file.clear();
  file.seekg(0);
  return text.Read(file, static_cast<std::size_t>(size));
}

bool IsAscii(const CString& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What code page 936 cannot hold comes out as its default character.
long DefaultChars(const CString& text) { return std::count(text.begin(), text.end(), platform::kAnsiDefaultChar); }

}  // namespace

CExcelReader::CExcelReader() = default;

CExcelReader::~CExcelReader() = default;

int CExcelReader::OpenExcel(const CString& path) {
  if (m_nMode != -1) return 0;
  if (LoadXml(path)) {
    m_nMode = 1;
    return 1;
  }
  m_workbook = sheet::ReadWorkbookInHelper(path);
  if (m_workbook.status == sheet::WorkbookGrid::kNotAWorkbook) return 0;
  m_nMode = 0;
  return 1;
}

bool CExcelReader::LoadXml(const CString& path) {
  FileText text;
  if (!ReadXmlCandidate(path, text)) return false;
  if (!platform::XmlWithinLimits(text.view(), {kMaxXmlBytes, platform::XmlLimits{}.maxDepth})) return false;
  // Row by row where the document allows (XmlSheetRows.h), else whole.
  if (m_xmlRows.Load(text.c_str(), m_xmlDoc)) return true;
  // UTF-8, as Excel writes these workbooks: a character reference such as
  // "&#x4E2D;" then stays the character, where the legacy encoding would keep
  // only its low byte.
  m_xmlDoc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  return !m_xmlDoc.Error();
}

int CExcelReader::LoadData() {
  m_bSheetLoaded = m_nMode == 0 && m_workbook.status == sheet::WorkbookGrid::kSheetRead;
  return m_bSheetLoaded ? 1 : 0;
}

int CExcelReader::GetRowCount() {
  if (m_nMode != 0 || !m_bSheetLoaded || m_workbook.rows == 0) return 0;
  return static_cast<int>(m_workbook.rows - 1);  // the headings row is no record
}

int CExcelReader::GetFieldCount() {
  return m_nMode == 0 && m_bSheetLoaded ? static_cast<int>(m_workbook.columns) : 0;
}

void CExcelReader::ReadExcelRowValue(int nIndex, CStringArray& values) {
  m_unconvertible.clear();
  values.push_back(std::to_string(nIndex + kRowLabelOffset));
  const int columns = GetFieldCount();
  const unsigned sheetRow = static_cast<unsigned>(nIndex) + 1;  // record 0 = the row below the headings
  for (int column = 0; column < columns; ++column) {
    const CString* cell = nIndex >= 0 ? m_workbook.Cell(sheetRow, static_cast<unsigned>(column)) : nullptr;
    static const CString kBlank;
    const CString& text = cell ? *cell : kBlank;
    if (IsAscii(text)) {  // the same bytes in both code pages
      values.push_back(text);
      continue;
    }
    CString ansi = platform::Utf8ToAnsiText(text);
    if (DefaultChars(ansi) > DefaultChars(text)) m_unconvertible.push_back(static_cast<int>(values.size()));
    values.push_back(std::move(ansi));
  }
}

sheet::XmlRowPosition CExcelReader::FirstRow() const {
  return m_nMode == 1 ? m_xmlRows.First(m_xmlDoc) : sheet::XmlRowPosition();
}

void CExcelReader::AppendRowValues(const sheet::XmlRowPosition& row, CStringArray& values) {
  m_unconvertible.clear();
  if (!row.element) return;
  const size_t first = values.size();
  m_xmlRows.AppendValues(row, values);
  NoteUnconvertible(values, first);
}

void CExcelReader::GetFieldName(CStringArray& names) { AppendRowValues(FirstRow(), names); }

int CExcelReader::NextRow() {
  if (!m_bRowsStarted) {
    m_bRowsStarted = true;
    m_curRow = m_xmlRows.Next(FirstRow());
  }
  // Past the last row the reader stays there.
  m_curRow = m_xmlRows.Next(m_curRow);
  return m_curRow.element ? 1 : 0;
}

void CExcelReader::GetCurRowValue(CStringArray& values) {
  if (!m_bRowsStarted) NextRow();
  AppendRowValues(m_curRow, values);
}

void CExcelReader::NoteUnconvertible(const CStringArray& values, size_t first) {
  // One conversion for the row's non-ASCII values together; each of them
  // again only when the row loses something.
  CString joined;
  for (size_t i = first; i < values.size(); ++i) {
    if (!IsAscii(values[i])) joined += values[i] + '\n';
  }
  if (joined.empty() || DefaultChars(platform::Utf8ToAnsiText(joined)) == DefaultChars(joined)) return;
  for (size_t i = first; i < values.size(); ++i) {
    if (DefaultChars(platform::Utf8ToAnsiText(values[i])) > DefaultChars(values[i])) {
      m_unconvertible.push_back(static_cast<int>(i - first));
    }
  }
}
