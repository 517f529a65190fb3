#include "ExcelReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "HugePageArray.h"
#include "platform/CodePage.h"
#include "platform/XmlGuard.h"

namespace {

constexpr int kRowLabelOffset = 3;  // record index + 3 = the row label
constexpr unsigned char kCompoundFileMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A file's bytes and the NULs TinyXML needs after them, in memory that asks
// for huge pages: a 10 MB sheet then costs a handful of page faults instead
// of 2,600.
class FileText {
 public:
  bool Read(std::ifstream& file, std::size_t size) {
    if (!m_bytes.Reserve(size + sheet::kXmlTextPadding)) return false;
    std::memset(m_bytes.data() + size, 0, sheet::kXmlTextPadding);
    if (!file.read(m_bytes.data(), static_cast<std::streamsize>(size))) return false;
    m_bytes.SetSize(size);
    return true;
  }
  const char* c_str() const { return m_bytes.data(); }
  std::string_view view() const { return {m_bytes.data(), m_bytes.size()}; }

 private:
  HugePageArray<char> m_bytes;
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
  m_workbook = sheet::ReadXlsWorkbook(path);
  if (m_workbook.status == sheet::WorkbookGrid::kNotAWorkbook) return 0;
  m_nMode = 0;
  return 1;
}

bool CExcelReader::LoadXml(const CString& path) {
  FileText text;
  if (!ReadXmlCandidate(path, text)) return false;
  if (!platform::XmlWithinLimits(text.view(), {kMaxXmlBytes, platform::XmlLimits{}.maxDepth})) return false;
  // Row by row where the document allows (XmlSheetRows.h), else whole.
  if (m_xmlRows.Load(text.view(), m_xmlDoc)) return true;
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

std::string_view CExcelReader::GetRecordCell(int nIndex, int column) const {
  if (m_nMode != 0 || !m_bSheetLoaded || nIndex < 0 || column < 0) return {};
  // Record 0 is the row below the headings.
  return m_workbook.Cell(static_cast<unsigned>(nIndex) + 1, static_cast<unsigned>(column)).value_or(std::string_view());
}

void CExcelReader::ReadExcelRowValue(int nIndex, CStringArray& values) {
  m_unconvertible.clear();
  values.push_back(std::to_string(nIndex + kRowLabelOffset));
  const int columns = GetFieldCount();
  for (int column = 0; column < columns; ++column) {
    const CString text(GetRecordCell(nIndex, column));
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
