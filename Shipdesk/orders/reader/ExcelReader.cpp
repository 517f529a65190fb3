#include "ExcelReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/CodePage.h"
#include "platform/XmlGuard.h"

namespace {

constexpr int kRowLabelOffset = 3;  // record index + 3 = the row label
constexpr unsigned char kCompoundFileMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The whole file when it is at most kMaxXmlBytes long and does not start like a
// compound file (an Excel 97-2003 workbook, which is no XML anyway).
bool ReadXmlCandidate(const CString& path, std::string& text) {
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
  text.resize(static_cast<size_t>(size));
  return static_cast<bool>(file.read(text.data(), size));
}

// The value of an XML cell: the text of its first child element, when that
// element's first child is text; else empty.
CString XmlCellText(const TiXmlElement* cell) {
  const TiXmlElement* data = cell->FirstChildElement();
  if (!data) return {};
  const TiXmlNode* child = data->FirstChild();
  return child && child->ToText() ? CString(child->Value()) : CString();
}

// ss:Index of a cell: its 1-based column, or 0 when it has none (or one that
// is not a column number).
int XmlCellIndex(const TiXmlElement* cell) {
  const char* text = cell->Attribute("ss:Index");
  if (!text) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > CExcelReader::kMaxXmlColumns) return 0;
    value = value * 10 + (*p - '0');
  }
  return value <= CExcelReader::kMaxXmlColumns ? static_cast<int>(value) : 0;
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
  std::string text;
  if (!ReadXmlCandidate(path, text)) return false;
  if (!platform::XmlWithinLimits(text, {kMaxXmlBytes, platform::XmlLimits{}.maxDepth})) return false;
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

TiXmlElement* CExcelReader::FirstRow() {
  if (m_nMode != 1) return nullptr;
  TiXmlElement* node = m_xmlDoc.FirstChildElement("Workbook");
  for (const char* name : {"Worksheet", "Table", "Row"}) {
    if (!node) return nullptr;
    node = node->FirstChildElement(name);
  }
  return node;
}

void CExcelReader::AppendRowValues(const TiXmlElement* row, CStringArray& values) {
  m_unconvertible.clear();
  if (!row) return;
  const size_t first = values.size();
  for (const TiXmlElement* cell = row->FirstChildElement(); cell; cell = cell->NextSiblingElement()) {
    // Excel leaves empty cells out and gives the next one its column: the
    // gap is filled, so every value stays under its own column name.
    const size_t column = static_cast<size_t>(XmlCellIndex(cell));
    while (column > 0 && values.size() - first < column - 1) values.emplace_back();
    values.push_back(XmlCellText(cell));
  }
  NoteUnconvertible(values, first);
}

void CExcelReader::GetFieldName(CStringArray& names) { AppendRowValues(FirstRow(), names); }

int CExcelReader::NextRow() {
  if (!m_bRowsStarted) {
    m_bRowsStarted = true;
    TiXmlElement* first = FirstRow();
    m_pCurRow = first ? first->NextSiblingElement("Row") : nullptr;
  }
  // Past the last row the reader stays there.
  if (m_pCurRow) m_pCurRow = m_pCurRow->NextSiblingElement("Row");
  return m_pCurRow ? 1 : 0;
}

void CExcelReader::GetCurRowValue(CStringArray& values) {
  if (!m_bRowsStarted) NextRow();
  AppendRowValues(m_pCurRow, values);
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
