/*
 * Tells an order file's kind by its first bytes and hands out its rows as texts in one of two
 * modes. In mode 0 OpenExcel reads a whole .xls workbook into m_workbook, and after LoadData its
 * records are reached by index. In mode 1 an Excel 2003 XML sheet is read row by row with NextRow
 * and GetCurRowValue. ReadAhead keeps one unused row in m_ahead, which lets the names row and gaps
 * between rows be noticed before they are passed. Refuse records the first failure, and in mode 1
 * that ends the rows.
 */
#include "ExcelReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace sheet {

std::string_view ReadFailureName(ReadFailure failure) {
  switch (failure) {
    case ReadFailure::kNone: return "none";
    case ReadFailure::kCannotOpen: return "the file cannot be opened";
    case ReadFailure::kNotASheet: return "not a sheet that can be read";
    case ReadFailure::kXlsx: return "an .xlsx workbook, which is not read";
    case ReadFailure::kNoOrderSheet: return "no sheet \"Sheet1\"";
    case ReadFailure::kPasswordProtected: return "protected by a password";
    case ReadFailure::kTooLarge: return "too large";
    case ReadFailure::kBadEncoding: return "an encoding that is not read";
    case ReadFailure::kTimeLimit: return "the read took too long";
    case ReadFailure::kStopped: return "stopped by the program";
    case ReadFailure::kNoOrders: return "no order rows";
  }
  return "unknown";
}

}  // namespace sheet

namespace {

using sheet::ReadFailure;

constexpr int kRowLabelOffset = 3;  // record index + 3 = the row label
// XML mode: sheet row 1 holds the names, orders start at sheet row 3.
constexpr std::size_t kNameSheetRow = 1;
constexpr std::size_t kFirstOrderSheetRow = 3;
constexpr unsigned char kCompoundFileMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr char kZipMagic[] = "PK\x03\x04";

// What the first bytes of a file say it is.
enum class FileKind { kEmpty, kCompoundFile, kZip, kOpenDocument, kXml, kOther };

FileKind KindOf(std::string_view start) {
  if (start.empty()) return FileKind::kEmpty;
  // A position past the end yields 0x100, which equals no byte, so the tests below need no length
  // checks of their own.
  const auto byte = [&](std::size_t i) { return i < start.size() ? static_cast<unsigned char>(start[i]) : 0x100u; };
  if (start.size() >= sizeof kCompoundFileMagic &&
      std::memcmp(start.data(), kCompoundFileMagic, sizeof kCompoundFileMagic) == 0) {
    return FileKind::kCompoundFile;
  }
  // In a zip file the first entry's name follows a 30-byte header, so 38 bytes are needed before
  // the eight letters of "mimetype" can be compared.
  if (start.substr(0, 4) == std::string_view(kZipMagic, 4)) {
    // OpenDocument files name their first entry "mimetype".
    return start.size() >= 38 && start.substr(30, 8) == "mimetype" ? FileKind::kOpenDocument : FileKind::kZip;
  }
  std::size_t at = 0;
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) at = 3;
  // Two-byte text is taken for XML by its byte order mark, or by a zero beside the "<", without
  // looking further. Single-byte text must show "<" after any byte order mark and white space.
  if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)) return FileKind::kXml;
  if ((byte(0) == '<' && byte(1) == 0) || (byte(0) == 0 && byte(1) == '<')) return FileKind::kXml;
  while (at < start.size() && (start[at] == ' ' || start[at] == '\t' || start[at] == '\r' || start[at] == '\n')) ++at;
  return at < start.size() && start[at] == '<' ? FileKind::kXml : FileKind::kOther;
}

bool IsAscii(const CString& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What code page 936 cannot hold comes out as its default character.
long DefaultChars(const CString& text) { return std::count(text.begin(), text.end(), platform::kAnsiDefaultChar); }

}  // namespace

CExcelReader::CExcelReader() = default;

CExcelReader::~CExcelReader() {
  // The XML reader goes before the descriptor its source was made with is closed.
  m_xml.reset();
  if (m_fd >= 0) ::close(m_fd);
}

void CExcelReader::SetBounds(std::chrono::steady_clock::duration limit, std::function<bool()> stopRequested) {
  // Belongs before OpenExcel, which already consults the budget while it reads.
  m_budget = sheet::ReadBudget(limit, std::move(stopRequested));
}

// Keeps the first failure, since later ones are often its consequences. The result is always
// false, so a caller can refuse and return in one statement; in OpenExcel it becomes 0.
bool CExcelReader::Refuse(ReadFailure failure, std::string detail) {
  if (m_failure == ReadFailure::kNone) {
    m_failure = failure;
    m_failureDetail = std::move(detail);
  }
  return false;
}

int CExcelReader::OpenExcel(const CString& path) {
  // One object reads one file: once a descriptor is held, even a refused file bars a second open.
  if (m_nMode != -1 || m_fd >= 0) return 0;
  // Without waiting on a pipe or device: what is no regular file (a link
  // the user chose is followed to what it names) is refused before anything
  // is read from it.
  m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (m_fd < 0) return Refuse(ReadFailure::kCannotOpen, std::strerror(errno));
  struct stat status {};
  if (::fstat(m_fd, &status) != 0) return Refuse(ReadFailure::kCannotOpen, std::strerror(errno));
  // The check is made on the open descriptor and not on the path, so it concerns the very file
  // that will be read.
  if (!S_ISREG(status.st_mode)) {
    return Refuse(ReadFailure::kCannotOpen, S_ISDIR(status.st_mode) ? "a folder, not a file" : "not a regular file");
  }
  m_fileSize = static_cast<std::size_t>(status.st_size);
  char start[64];
  ssize_t got;
  do {
    // pread leaves the file offset at the start for the reader that takes over; a call broken by a
    // signal is repeated.
    got = ::pread(m_fd, start, sizeof start, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Refuse(ReadFailure::kCannotOpen, std::strerror(errno));
  switch (KindOf(std::string_view(start, static_cast<std::size_t>(got)))) {
    case FileKind::kEmpty: return Refuse(ReadFailure::kNotASheet, "an empty file");
    case FileKind::kZip: return Refuse(ReadFailure::kXlsx, "a zip package (an .xlsx workbook)");
    case FileKind::kOpenDocument: return Refuse(ReadFailure::kNotASheet, "an OpenDocument file");
    case FileKind::kXml:
      if (!OpenXml()) return 0;
      m_nMode = 1;
      return 1;
    case FileKind::kCompoundFile:
    case FileKind::kOther: break;
  }
  // Anything else is for the .xls reader, which knows the workbooks.
  m_workbook = sheet::ReadXlsWorkbookFd(m_fd, [this] { return m_budget.Check() != ReadFailure::kNone; });
  // Asked before the workbook's status is looked at, so that a read cut off by the time limit or a
  // stop is reported as that and not as a bad workbook.
  if (const ReadFailure over = m_budget.Check(); over != ReadFailure::kNone) {
    return Refuse(over, "while the .xls workbook was read");
  }
  // A workbook that merely lacks the order sheet is not refused here: it opens in mode 0, and
  // LoadData reports it.
  if (m_workbook.status == sheet::WorkbookGrid::kNotAWorkbook) {
    const char* why = sheet::XlsFailureName(m_workbook.failure);
    switch (m_workbook.failure) {
      case sheet::XlsFailure::kCannotOpen: return Refuse(ReadFailure::kCannotOpen, why);
      case sheet::XlsFailure::kXlsx: return Refuse(ReadFailure::kXlsx, why);
      case sheet::XlsFailure::kEncrypted: return Refuse(ReadFailure::kPasswordProtected, why);
      case sheet::XlsFailure::kTooLarge: return Refuse(ReadFailure::kTooLarge, why);
      case sheet::XlsFailure::kDamaged:
        return Refuse(ReadFailure::kNotASheet, std::string(why) + ": " + m_workbook.damage);
      default:
        return Refuse(ReadFailure::kNotASheet, "no Excel 2003 XML and no .xls workbook that can be read");
    }
  }
  m_nMode = 0;
  return 1;
}

bool CExcelReader::OpenXml() {
  // The source is made first and kept in a member because the reader is built on it.
  m_xmlSource = std::make_unique<sheet::FileByteSource>(m_fd);
  m_xml = std::make_unique<sheet::XmlSheetReader>(*m_xmlSource, m_budget);
  if (!m_xml->Open()) {
    NoteXmlFailure();
    return false;
  }
  if (!m_xml->HasTable()) {
    // Well-formed, so it opens in XML mode, with no names and no rows.
    m_bRowsEnded = true;
    Refuse(ReadFailure::kNotASheet, "an XML document without Workbook, Worksheet and Table");
    return true;
  }
  // The names: sheet row 1, when the sheet has it.
  if (ReadAhead() && m_ahead.sheetRow == kNameSheetRow) {
    m_ahead.AppendValues(m_names);
    // Clearing the flag uses the row up. When the first row is not sheet row 1, it stays in
    // m_ahead for NextRow and the names stay empty.
    m_bAhead = false;
  }
  // A sheet without any row still opens; an error met while looking for the names does not.
  return m_failure == ReadFailure::kNone;
}

// True when m_ahead holds a row not yet used; callers use it up by clearing m_bAhead. When the
// reader has no more rows, m_bRowsEnded keeps it from being asked again, and NoteXmlFailure tells
// a broken document from a plain end.
bool CExcelReader::ReadAhead() {
  if (m_bAhead) return true;
  if (m_bRowsEnded || !m_xml) return false;
  if (m_xml->NextRow(m_ahead)) return m_bAhead = true;
  m_bRowsEnded = true;
  NoteXmlFailure();
  return false;
}

void CExcelReader::NoteXmlFailure() {
  if (m_xml && m_xml->Failure() != ReadFailure::kNone) Refuse(m_xml->Failure(), m_xml->Detail());
}

bool CExcelReader::WithinBounds() {
  const ReadFailure over = m_budget.Check();
  return over == ReadFailure::kNone || Refuse(over, "while the orders were made");
}

// The sheet was already read by OpenExcel; this only makes it visible to the record methods, which
// give nothing until it has succeeded. In mode 1 it returns 0.
int CExcelReader::LoadData() {
  m_bSheetLoaded = m_nMode == 0 && m_workbook.status == sheet::WorkbookGrid::kSheetRead;
  if (m_nMode == 0 && m_workbook.status == sheet::WorkbookGrid::kNoOrderSheet) {
    Refuse(ReadFailure::kNoOrderSheet, "the workbook has no sheet \"Sheet1\"");
  }
  return m_bSheetLoaded ? 1 : 0;
}

int CExcelReader::GetRowCount() {
  if (m_nMode != 0 || !m_bSheetLoaded || m_workbook.rows == 0) return 0;
  // A sheet of 11 rows gives 10 records. The test for no rows above keeps the subtraction from
  // wrapping.
  return static_cast<int>(m_workbook.rows - 1);  // the headings row is no record
}

int CExcelReader::GetFieldCount() {
  return m_nMode == 0 && m_bSheetLoaded ? static_cast<int>(m_workbook.columns) : 0;
}

std::string_view CExcelReader::GetRecordCell(int nIndex, int column) const {
  // Negative numbers are turned away before the casts, which would make them huge. A cell the grid
  // does not have reads as empty text.
  if (m_nMode != 0 || !m_bSheetLoaded || nIndex < 0 || column < 0) return {};
  // Record 0 is the row below the headings.
  return m_workbook.Cell(static_cast<unsigned>(nIndex) + 1, static_cast<unsigned>(column)).value_or(std::string_view());
}

void CExcelReader::ReadExcelRowValue(int nIndex, CStringArray& values) {
  m_unconvertible.clear();
  // The label goes in front of the cells: record 0 gets "3", and with values empty on entry,
  // column 0 lands at index 1.
  values.push_back(std::to_string(nIndex + kRowLabelOffset));
  const int columns = GetFieldCount();
  for (int column = 0; column < columns; ++column) {
    const CString text(GetRecordCell(nIndex, column));
    if (IsAscii(text)) {  // the same bytes in both code pages
      values.push_back(text);
      continue;
    }
    CString ansi = platform::Utf8ToAnsiText(text);
    // The text may hold the default character itself, so only a rise in their number means a loss:
    // one before and two after marks the cell. The index is taken before the push and is the
    // cell's place in values, label included.
    if (DefaultChars(ansi) > DefaultChars(text)) m_unconvertible.push_back(static_cast<int>(values.size()));
    values.push_back(std::move(ansi));
  }
}

void CExcelReader::GetFieldName(CStringArray& names) {
  m_unconvertible.clear();
  if (m_nMode != 1) return;
  const size_t first = names.size();
  names.insert(names.end(), m_names.begin(), m_names.end());
  // In XML mode the texts are handed out unconverted; the ones the code page cannot hold are only
  // noted.
  NoteUnconvertible(names, first);
}

// Steps to the next sheet row, whether or not the file has it. With rows 3 and 6 in the file, the
// calls stop at 3, 4, 5 and 6 and then return 0; at 4 and 5, m_bCurRowRead is false while row 6
// waits in m_ahead.
int CExcelReader::NextRow() {
  if (m_nMode != 1 || m_bPastLastRow) return 0;
  if (const ReadFailure over = m_budget.Check(); over != ReadFailure::kNone) {
    Refuse(over, "between two rows");
    m_bPastLastRow = true;
    m_bCurRowRead = false;
    return 0;
  }
  const std::size_t target = m_curSheetRow == 0 ? kFirstOrderSheetRow : m_curSheetRow + 1;
  // Rows before it (the caption row) are passed over.
  while (ReadAhead() && m_ahead.sheetRow < target) m_bAhead = false;
  // A recorded failure ends the rows even if one is still waiting, so nothing is handed out after
  // an error.
  if (!m_bAhead || m_failure != ReadFailure::kNone) {
    // Past the last row the reader stays there.
    m_bPastLastRow = true;
    m_bCurRowRead = false;
    return 0;
  }
  m_curSheetRow = target;
  m_bCurRowRead = m_ahead.sheetRow == target;
  if (m_bCurRowRead) {
    // m_ahead is left with the previous row, which the cleared flag marks as used.
    std::swap(m_curRow, m_ahead);
    m_bAhead = false;
  }
  return 1;
}

void CExcelReader::GetCurRowValue(CStringArray& values) {
  m_unconvertible.clear();
  // The first call moves to the first order row by itself, so a caller may read before it has
  // called NextRow.
  if (m_curSheetRow == 0 && !m_bPastLastRow) NextRow();
  // A gap in the sheet adds no values at all, not even empty ones.
  if (m_bPastLastRow || !m_bCurRowRead) return;
  const size_t first = values.size();
  m_curRow.AppendValues(values);
  NoteUnconvertible(values, first);
}

void CExcelReader::NoteUnconvertible(const CStringArray& values, size_t first) {
  // One conversion for the row's non-ASCII values together; each of them
  // again only when the row loses something.
  CString joined;
  for (size_t i = first; i < values.size(); ++i) {
    if (!IsAscii(values[i])) joined += values[i] + '\n';
  }
  // Equal counts before and after mean no value lost a character, which spares the second pass.
  // The line breaks keep the values apart and add no default characters.
  if (joined.empty() || DefaultChars(platform::Utf8ToAnsiText(joined)) == DefaultChars(joined)) return;
  for (size_t i = first; i < values.size(); ++i) {
    if (DefaultChars(platform::Utf8ToAnsiText(values[i])) > DefaultChars(values[i])) {
      // Counted from first, so the index does not depend on what the caller's array already held.
      m_unconvertible.push_back(static_cast<int>(i - first));
    }
  }
}
