#include "OrderJson.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <utility>

#include "Base64.h"
#include "ExcelReader.h"
#include "JsonWriter.h"
#include "Logger.h"
#include "TextUtils.h"
#include "UrlEncode.h"
#include "platform/CodePage.h"
#include "platform/HugePages.h"

namespace {

constexpr int kAllLevels = 15;
constexpr int kErrorLevel = 1;
constexpr char kSkippedColumn[] = "items";
constexpr int kRowLabelOffset = 3;  // record index + 3 = the row label
// Provider mode: record 2 holds the column names, orders start at record 4,
// and a usable sheet has at least 5 records.
constexpr int kNameRecord = 2;
constexpr int kFirstOrderRecord = 4;
// XML mode: the first "Row" holds the names, orders start at the third.
constexpr int kFirstOrderXmlRow = 3;
// Members of all objects together; a sheet beyond it is not imported (the
// .xls reader refuses larger workbooks already).
constexpr long long kMaxOrderValues = CExcelReader::kMaxWorkbookCells;

// The "excelOP" log: every step's milliseconds since the start.
class StepTimer {
 public:
  explicit StepTimer(const CString& folder) {
    m_log.SetDir(folder);
    m_log.m_levelMask = kAllLevels;
    m_log.SetName("excelOP", 0);
  }
  int Elapsed() const {
    using namespace std::chrono;
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - m_start).count());
  }
  CLogger& Log() { return m_log; }

 private:
  CLogger m_log;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Values the conversion to code page 936 loses are errors in the log, never a
// silent "?".
void LogUnconvertible(CLogger& log, const CExcelReader& reader, int sheetRow, const CStringArray& values,
                      const CStringArray& names, int firstValue) {
  for (int position : reader.GetUnconvertibleValues()) {
    const int at = firstValue + position;
    // Names and values line up; provider rows start with their row label, so
    // there a value's position is already its 1-based sheet column.
    const int column = reader.GetMode() == 0 ? position : position + 1;
    const size_t nameAt = static_cast<size_t>(position);
    CString name = nameAt < names.size() ? names[nameAt] : CString();
    CString value = at < static_cast<int>(values.size()) ? values[static_cast<size_t>(at)] : CString();
    if (reader.GetMode() == 1) {  // XML values are UTF-8; the log holds code page 936
      Utf8ToAnsi(name);
      Utf8ToAnsi(value);
    }
    log.LogLevel(kErrorLevel, "sheet row %d, column %d \"%s\": code page 936 cannot hold the text \"%s\"", sheetRow,
                 column, name.c_str(), value.c_str());
  }
}

// The order array in UTF-8, as json::Writer::ArrayStream writes the objects
// CreateOrderJsonNode makes, without an object or a stream: every column's
// member is found once, from the names, so a row costs the same however
// wide the sheet. XML mode: names and values are UTF-8 and go in as they
// are (AddUtf8Row). Provider mode: as the objects made from the 936 values,
// converted to UTF-8 whole, would give, without a conversion of the whole
// text. A row whose texts all come back unchanged from code page 936
// (platform::Utf8SurvivesAnsi) is written from its UTF-8 cells directly: its
// 936 form differs only outside ASCII, where the JSON escapes change nothing,
// and converts back to the same bytes. Any other row is written in 936 and
// converted, as the whole text was: the conversion of a part equals that of
// the whole because every part starts and ends beside an ASCII byte below
// 0x40, which is never the second byte of a 936 character.
class OrderText {
 public:
  // `names`: provider mode: the name record's values (the row label first),
  // in 936; XML mode (`utf8`): the names in UTF-8.
  explicit OrderText(const CStringArray& names, bool utf8 = false) {
    std::unordered_map<std::string_view, size_t> members;  // name to member
    for (size_t i = 0; i < names.size(); ++i) {
      const CString& name = names[i];
      if (name.empty() || name == kSkippedColumn) continue;
      // As json::Object: a name given twice keeps its first place and takes its last value.
      const auto [same, added] = members.emplace(name, m_members.size());
      if (!added) {
        m_members[same->second].valueAt = i;
        continue;
      }
      Member member{i, "\t\t", {}};
      json::AppendString(member.ansiKey, name);
      member.ansiKey += " : ";
      if (member.ansiKey.find('\0') != CString::npos) m_anyRowExact = false;
      member.utf8Key = utf8 ? member.ansiKey : platform::AnsiToUtf8Text(member.ansiKey);
      m_members.push_back(std::move(member));
    }
  }

  // Whether record `record`'s values can take the direct way; they are kept for AddExactRow.
  bool RowIsExact(const CExcelReader& reader, int record) {
    m_cells.clear();
    if (!m_anyRowExact) return false;
    for (const Member& member : m_members) {
      // Value 0 is the row label, digits.
      const std::string_view cell =
          member.valueAt == 0 ? std::string_view() : reader.GetRecordCell(record, static_cast<int>(member.valueAt) - 1);
      if (cell.find('\0') != std::string_view::npos || !platform::Utf8SurvivesAnsi(cell)) return false;
      m_cells.push_back(cell);
    }
    return true;
  }

  // The row RowIsExact just accepted, straight from its UTF-8 cells.
  void AddExactRow(const CString& rowLabel) {
    if (m_truncated) return;
    StartObject(m_text);
    for (size_t i = 0; i < m_members.size(); ++i) {
      const Member& member = m_members[i];
      m_text += member.utf8Key;
      json::AppendString(m_text, member.valueAt == 0 ? std::string_view(rowLabel) : m_cells[i]);
      EndMember(m_text, i);
    }
    EndObject(m_text);
    ReserveForRows();
  }

  // An XML row: its UTF-8 values as they are; missing ones are empty.
  void AddUtf8Row(const CStringArray& values) {
    WriteObject(m_text, values, &Member::utf8Key);
    ++m_rows;
  }

  // Any row: the 936 values ReadExcelRowValue gave, written and converted.
  void AddAnsiRow(const CStringArray& values) {
    if (m_truncated) return;
    m_ansi.clear();
    WriteObject(m_ansi, values, &Member::ansiKey);
    // The whole text was converted up to its first NUL.
    const size_t nul = m_ansi.find('\0');
    m_truncated = nul != CString::npos;
    platform::AppendAnsiToUtf8Text(std::string_view(m_ansi).substr(0, nul), m_text);
    ReserveForRows();
  }

  // The rows to come, so that the text is reserved once they start.
  void ExpectRows(int rows) { m_rowsLeft = rows; }
  void Reserve(size_t bytes) { platform::ReserveLarge(m_text, bytes); }

  CString Close() {
    if (!m_truncated) m_text += m_rows > 0 ? "\n]" : "]";
    return std::move(m_text);
  }

 private:
  struct Member {
    size_t valueAt;  // index of the value in the row's values
    CString ansiKey;  // tabs, name and " : " as written in 936
    CString utf8Key;
  };

  // A row's object: every member's key as `key` holds it, its value from
  // the row (empty when the row has none).
  void WriteObject(CString& text, const CStringArray& values, CString Member::*key) {
    StartObject(text);
    for (size_t i = 0; i < m_members.size(); ++i) {
      const Member& member = m_members[i];
      text += member.*key;
      json::AppendString(text, member.valueAt < values.size() ? std::string_view(values[member.valueAt]) : "");
      EndMember(text, i);
    }
    EndObject(text);
  }

  void StartObject(CString& text) {
    text += m_rows == 0 ? "\n\t" : ",\n\t";
    text += m_members.empty() ? "{" : "{\n";
  }
  void EndMember(CString& text, size_t i) const { text += i + 1 < m_members.size() ? ",\n" : "\n"; }
  void EndObject(CString& text) { text += m_members.empty() ? "}" : "\t}"; }

  // After the first row: room for all rows of that size and a quarter more.
  void ReserveForRows() {
    ++m_rows;
    if (m_rows == 1 && m_rowsLeft > 1) platform::ReserveLarge(m_text, m_text.size() * static_cast<size_t>(m_rowsLeft) * 5 / 4);
  }

  std::vector<Member> m_members;
  std::vector<std::string_view> m_cells;  // the row RowIsExact accepted, by member
  bool m_anyRowExact = true;  // no name holds a NUL
  CString m_text = "[";  // UTF-8
  CString m_ansi;        // one row in 936, reused
  int m_rows = 0;
  int m_rowsLeft = 0;
  bool m_truncated = false;
};

}  // namespace

void CreateOrderJsonNode(const CStringArray& values, json::Object& node, const CStringArray& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const CString& name = names[i];
    if (name.empty() || name == kSkippedColumn) continue;
    node[name] = i < values.size() ? values[i] : CString();
  }
}

int ExcelToOrderJson(CString path, CString& json, const CString& logFolder) {
  OrderSheetOutcome outcome;
  return ExcelToOrderJson(std::move(path), json, logFolder, OrderSheetBounds(), outcome);
}

namespace {

// The conversion's body; 0 with `outcome` set when it gives no orders.
int ConvertSheet(CExcelReader& reader, const CString& path, CString& json, StepTimer& timer,
                 OrderSheetOutcome& outcome) {
  using sheet::ReadFailure;
  CLogger& log = timer.Log();
  const auto fail = [&](ReadFailure failure, std::string detail) {
    outcome.failure = reader.GetFailure() != ReadFailure::kNone ? reader.GetFailure() : failure;
    outcome.detail = reader.GetFailure() != ReadFailure::kNone ? reader.GetFailureDetail() : std::move(detail);
    return 0;
  };
  CStringArray names;
  int rowCount = 0;

  log.Log("begin Time: %d", 0);
  if (!reader.OpenExcel(path)) return fail(ReadFailure::kNotASheet, "the file does not open");
  log.Log("OpenExcel Time: %d", timer.Elapsed());

  if (reader.GetMode() == 0) {
    if (!reader.LoadData()) return fail(ReadFailure::kNoOrderSheet, "no sheet \"Sheet1\"");
    log.Log("LoadData Time: %d", timer.Elapsed());
    const int columns = reader.GetFieldCount();
    const int n = reader.GetRowCount() - kFirstOrderRecord;
    if (n <= 0 || columns <= 0) {
      return fail(ReadFailure::kNoOrders, "\"Sheet1\" has " + std::to_string(reader.GetRowCount()) + " records and " +
                                              std::to_string(columns) + " columns");
    }
    reader.ReadExcelRowValue(kNameRecord, names);
    LogUnconvertible(log, reader, kNameRecord + 2, names, names, 0);
    log.Log("ReadExcelFieldName Time: %d", timer.Elapsed());
    OrderText rows(names);
    rows.ExpectRows(n);
    for (int k = 0; k < n; ++k) {
      const int m = k + 1;
      const int record = k + kFirstOrderRecord;
      if (rows.RowIsExact(reader, record)) {  // nothing to convert, nothing 936 lacks
        log.Log("ReadExcelRowValue(%d) Time: %d", m, timer.Elapsed());
        rows.AddExactRow(std::to_string(record + kRowLabelOffset));
        log.Log("CreateOrderJsonNode(%d) Time: %d", m, timer.Elapsed());
        continue;
      }
      CStringArray values;
      reader.ReadExcelRowValue(record, values);
      LogUnconvertible(log, reader, record + 2, values, names, 0);
      log.Log("ReadExcelRowValue(%d) Time: %d", m, timer.Elapsed());
      rows.AddAnsiRow(values);
      log.Log("CreateOrderJsonNode(%d) Time: %d", m, timer.Elapsed());
    }
    rowCount = n;
    json = rows.Close();
  } else {
    reader.GetFieldName(names);
    LogUnconvertible(log, reader, 1, names, names, 0);
    log.Log("GetFieldName Time: %d", timer.Elapsed());
    OrderText rows(names, true);
    // The JSON of an Excel sheet is smaller than its XML: room for it once.
    rows.Reserve(reader.GetFileSize());
    long long members = 0;
    CStringArray values;
    for (int m = 1; reader.NextRow() == 1; ++m) {
      ++rowCount;
      members += static_cast<long long>(names.size());
      if (members > kMaxOrderValues) {
        return fail(ReadFailure::kTooLarge, "more than " + std::to_string(kMaxOrderValues) + " values");
      }
      log.Log("NextRow(%d) Time: %d", m, timer.Elapsed());
      values.clear();
      reader.GetCurRowValue(values);
      LogUnconvertible(log, reader, static_cast<int>(reader.GetCurSheetRow()), values, names, 0);
      log.Log("GetCurRowValue(%d) Time: %d", m, timer.Elapsed());
      log.Log("CreateOrderJsonNode(%d) Time: %d", m, timer.Elapsed());
      rows.AddUtf8Row(values);
      log.Log("Insert(%d) Time: %d", m, timer.Elapsed());
    }
    // A fault after the last row read refuses the whole sheet.
    if (reader.GetFailure() != ReadFailure::kNone) return fail(reader.GetFailure(), reader.GetFailureDetail());
    json = rows.Close();
    if (rowCount == 0) {
      log.Log("Writer Time: %d", timer.Elapsed());
      return fail(ReadFailure::kNoOrders, "no rows from sheet row 3 on");
    }
  }
  log.Log("Writer Time: %d", timer.Elapsed());
  return rowCount;
}

}  // namespace

int ExcelToOrderJson(CString path, CString& json, const CString& logFolder, const OrderSheetBounds& bounds,
                     OrderSheetOutcome& outcome) {
  CExcelReader reader;
  reader.SetBounds(bounds.limit, bounds.stopRequested);
  StepTimer timer(logFolder);
  outcome = OrderSheetOutcome();
  CString text;
  const int rows = ConvertSheet(reader, path, text, timer, outcome);
  if (rows == 0) {
    if (outcome.failure == sheet::ReadFailure::kNone) outcome.failure = sheet::ReadFailure::kNoOrders;
    timer.Log().LogLevel(kErrorLevel, "nothing imported: %s (%s)",
                         std::string(sheet::ReadFailureName(outcome.failure)).c_str(), outcome.detail.c_str());
    // An XML sheet without orders still gives its empty array.
    json = reader.GetMode() == 1 && outcome.failure == sheet::ReadFailure::kNoOrders ? std::move(text) : CString();
    return 0;
  }
  json = std::move(text);
  return rows;
}

CString EncodeOrderText(const CString& utf8Json) {
  // Up to NUL, as Utf8ToAnsi converts. One pass over the text in pieces that
  // stay in the cache: each piece to 936, Base64 and percent-encoding. A
  // piece ends before a byte that starts a UTF-8 sequence (or a malformed
  // one), where converting in pieces gives what converting the whole gives;
  // 936 bytes short of a group of three wait for the next piece.
  constexpr size_t kPiece = 48 << 10;
  const std::string_view utf8(utf8Json.c_str());
  const CBase64 base64;
  const CURLEncode url;
  CString encoded;
  // At most: every UTF-8 byte one 936 byte, Base64's 4 for 3, every character escaped.
  platform::ReserveLarge(encoded, (utf8.size() + 2) / 3 * 4 * 3);
  CString ansi;
  CString piece;
  for (size_t pos = 0; pos < utf8.size();) {
    size_t end = std::min(pos + kPiece, utf8.size());
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    platform::AppendUtf8ToAnsiText(utf8.substr(pos, end - pos), ansi);
    pos = end;
    const size_t ready = pos == utf8.size() ? ansi.size() : ansi.size() / 3 * 3;
    piece.clear();
    base64.EncodeAppend(std::string_view(ansi).substr(0, ready), piece);
    url.EncodeAppend(piece, encoded);
    ansi.erase(0, ready);
  }
  return encoded;
}
