#include "OrderJson.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ExcelReader.h"
#include "JsonWriter.h"
#include "Logger.h"
#include "OrderTextEncoder.h"
#include "TextUtils.h"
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
// Members of all objects together; a sheet beyond it is not imported (the
// .xls reader refuses larger workbooks already).
constexpr long long kMaxOrderValues = CExcelReader::kMaxWorkbookCells;

// What one import may hold at once, by the bounds of its parts, with room
// for the program around it, stays within the memory the import states.
constexpr std::size_t kProgramRoom = 64u << 20;
// The JSON text: each 4 bytes of UTF-8 give at least one 936 byte, and
// Base64 makes 4 of every 3, so a JSON text longer than 3 times the bound of
// the encoded text cannot encode within it; it stops there, a member past
// it. A member adds at most a name and a value of 4 MiB each, every byte
// escaped.
constexpr std::size_t kMostMemberBytes = 16u << 20;
constexpr std::size_t kMostJson = 3 * kMaxOrderTextBytes + kMostMemberBytes;
constexpr std::size_t kMostEncoded = 2 * kMaxOrderTextBytes;               // while it doubles
constexpr std::size_t kMostGrid = 4 * static_cast<std::size_t>(sheet::kMaxWorkbookCells);
// An .xls read: the file's bytes and a copy of its stream, the texts, the grid.
static_assert(2 * sheet::kMaxWorkbookBytes + sheet::kMaxWorkbookTextBytes + kMostGrid + kProgramRoom <=
              kMaxImportMemoryBytes);
// Its orders: the texts and the grid, the JSON and the encoded text.
static_assert(sheet::kMaxWorkbookTextBytes + kMostGrid + kMostJson + kMostEncoded + kProgramRoom <=
              kMaxImportMemoryBytes);
// An XML read and its orders: the parser, the rows in hand (the one read,
// the one ahead, the current one, its values and their check, the names
// twice), the JSON and the encoded text.
static_assert(sheet::kMaxXmlParserBytes + 8 * sheet::kMaxXmlRowBytes + kMostJson + kMostEncoded + kProgramRoom <=
              kMaxImportMemoryBytes);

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
// converted a member at a time, as the whole text was: the conversion of a
// part equals that of the whole because every part starts and ends beside
// an ASCII byte below 0x40, which is never the second byte of a 936
// character.
// The encoded text for the import page grows with it, row by row, and the
// rows stop once it passes its bound; within a row the JSON text stops at
// the most that could still encode within it (Full()).
class OrderText {
 public:
  // `names`: provider mode: the name record's values (the row label first),
  // in 936; XML mode (`utf8`): the names in UTF-8.
  OrderText(const CStringArray& names, bool utf8, std::size_t maxOrderText)
      : m_maxText(maxOrderText), m_maxJson(MostJsonFor(maxOrderText)), m_encoder(maxOrderText) {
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

  // Room for the texts of a sheet of `fileBytes` (pages never written cost
  // nothing). A text that outgrows it goes straight to the most it may
  // take, so it is copied once at most, while it is small.
  void Reserve(std::size_t fileBytes) {
    const std::size_t guess = std::min<std::size_t>(fileBytes, std::size_t{1} << 30) * 4 + (64u << 10);
    platform::ReserveLarge(m_text, guess < MostText() / 4 ? guess : std::min(MostText(), kMostJson));
    m_encoder.Reserve(std::min(guess * 3 / 2, m_maxText / 4));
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

  // The row RowIsExact just accepted, straight from its UTF-8 cells. False
  // once the order text is full.
  bool AddExactRow(const CString& rowLabel) {
    if (m_truncated) return true;
    StartObject(m_text);
    for (size_t i = 0; i < m_members.size(); ++i) {
      const Member& member = m_members[i];
      const std::string_view value = member.valueAt == 0 ? std::string_view(rowLabel) : m_cells[i];
      Room(member.utf8Key.size() + 2 * value.size() + 4);
      m_text += member.utf8Key;
      json::AppendString(m_text, value);
      EndMember(m_text, i);
      if (Full()) return false;
    }
    EndObject(m_text);
    return RowAdded();
  }

  // An XML row: its UTF-8 values as they are; missing ones are empty.
  bool AddUtf8Row(const CStringArray& values) {
    StartObject(m_text);
    for (size_t i = 0; i < m_members.size(); ++i) {
      AddMember(m_text, values, i, &Member::utf8Key);
      if (Full()) return false;
    }
    EndObject(m_text);
    return RowAdded();
  }

  // Any row: the 936 values ReadExcelRowValue gave, written and converted.
  bool AddAnsiRow(const CStringArray& values) {
    if (m_truncated) return true;
    m_ansi.clear();
    StartObject(m_ansi);
    for (size_t i = 0; i < m_members.size(); ++i) {
      AddMember(m_ansi, values, i, &Member::ansiKey);
      if (!ConvertAnsi()) return true;
      if (Full()) return false;
    }
    EndObject(m_ansi);
    ConvertAnsi();
    return RowAdded();
  }

  // The whole JSON text; its encoded form goes to `encoded`. False when the
  // encoded text is over its bound.
  bool Close(CString& json, CString& encoded) {
    if (!m_truncated) m_text += m_rows > 0 ? "\n]" : "]";
    m_encoder.Add(std::string_view(m_text).substr(m_encodedUpTo));
    encoded = m_encoder.Finish();
    json = std::move(m_text);
    return !m_encoder.Over();
  }

  // The bound the order text went over, for the log.
  std::string Limit() const {
    return "the encoded order text would be longer than its limit of " + std::to_string(m_maxText) +
           " bytes, the most the order-import page takes";
  }

 private:
  struct Member {
    size_t valueAt;  // index of the value in the row's values
    CString ansiKey;  // tabs, name and " : " as written in 936
    CString utf8Key;
  };

  // The JSON text may pass this by one member (kMostJson).
  static std::size_t MostJsonFor(std::size_t maxOrderText) {
    return maxOrderText > SIZE_MAX / 3 ? SIZE_MAX - kMostMemberBytes : maxOrderText * 3;
  }
  bool Full() const { return m_text.size() > m_maxJson; }

  // Member i with its value from the row (empty when the row has none).
  void AddMember(CString& text, const CStringArray& values, size_t i, CString Member::*key) {
    const Member& member = m_members[i];
    const std::string_view value = member.valueAt < values.size() ? std::string_view(values[member.valueAt]) : "";
    if (&text == &m_text) Room((member.*key).size() + 2 * value.size() + 4);
    text += member.*key;
    json::AppendString(text, value);
    EndMember(text, i);
  }

  // The most the JSON text may take.
  std::size_t MostText() const { return m_maxJson + kMostMemberBytes; }
  // Before `bytes` more of the JSON text: past its room it grows to the
  // most it may take (doubling only under a bound above the import's own).
  void Room(std::size_t bytes) {
    if (m_text.size() + bytes <= m_text.capacity()) return;
    const std::size_t most = MostText() <= kMostJson ? MostText() : 2 * m_text.capacity();
    platform::ReserveLarge(m_text, std::max(most, m_text.size() + bytes));
  }

  // The 936 text written so far, converted to UTF-8; false at a NUL, where
  // the whole text was cut.
  bool ConvertAnsi() {
    const size_t nul = m_ansi.find('\0');
    m_truncated = nul != CString::npos;
    Room(3 * m_ansi.size());
    platform::AppendAnsiToUtf8Text(std::string_view(m_ansi).substr(0, nul), m_text);
    m_ansi.clear();
    return !m_truncated;
  }

  void StartObject(CString& text) {
    text += m_rows == 0 ? "\n\t" : ",\n\t";
    text += m_members.empty() ? "{" : "{\n";
  }
  void EndMember(CString& text, size_t i) const { text += i + 1 < m_members.size() ? ",\n" : "\n"; }
  void EndObject(CString& text) { text += m_members.empty() ? "}" : "\t}"; }

  // A row is whole: its text goes to the encoder.
  bool RowAdded() {
    ++m_rows;
    m_encoder.Add(std::string_view(m_text).substr(m_encodedUpTo));
    m_encodedUpTo = m_text.size();
    return !m_encoder.Over();
  }

  std::vector<Member> m_members;
  std::vector<std::string_view> m_cells;  // the row RowIsExact accepted, by member
  bool m_anyRowExact = true;  // no name holds a NUL
  const std::size_t m_maxText;
  const std::size_t m_maxJson;
  CString m_text = "[";  // UTF-8
  CString m_ansi;        // a member in 936, reused
  OrderTextEncoder m_encoder;
  std::size_t m_encodedUpTo = 0;  // of m_text
  int m_rows = 0;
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
int ConvertSheet(CExcelReader& reader, const CString& path, const OrderSheetBounds& bounds, CString& json,
                 StepTimer& timer, OrderSheetOutcome& outcome) {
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

  const bool xml = reader.GetMode() == 1;
  std::unique_ptr<OrderText> rows;
  const auto full = [&](int sheetRow) {
    return fail(ReadFailure::kTooLarge,
                rows->Limit() + (sheetRow > 0 ? " (at sheet row " + std::to_string(sheetRow) + ")" : ""));
  };
  if (!xml) {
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
    rows = std::make_unique<OrderText>(names, false, bounds.maxOrderText);
    rows->Reserve(reader.GetFileSize());
    for (int k = 0; k < n; ++k) {
      const int m = k + 1;
      const int record = k + kFirstOrderRecord;
      if (!reader.WithinBounds()) return fail(ReadFailure::kTimeLimit, "");
      bool added;
      if (rows->RowIsExact(reader, record)) {  // nothing to convert, nothing 936 lacks
        log.Log("ReadExcelRowValue(%d) Time: %d", m, timer.Elapsed());
        added = rows->AddExactRow(std::to_string(record + kRowLabelOffset));
      } else {
        CStringArray values;
        reader.ReadExcelRowValue(record, values);
        LogUnconvertible(log, reader, record + 2, values, names, 0);
        log.Log("ReadExcelRowValue(%d) Time: %d", m, timer.Elapsed());
        added = rows->AddAnsiRow(values);
      }
      if (!added) return full(record + 2);
      log.Log("CreateOrderJsonNode(%d) Time: %d", m, timer.Elapsed());
    }
    rowCount = n;
  } else {
    reader.GetFieldName(names);
    LogUnconvertible(log, reader, 1, names, names, 0);
    log.Log("GetFieldName Time: %d", timer.Elapsed());
    rows = std::make_unique<OrderText>(names, true, bounds.maxOrderText);
    rows->Reserve(reader.GetFileSize());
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
      if (!rows->AddUtf8Row(values)) return full(static_cast<int>(reader.GetCurSheetRow()));
      log.Log("Insert(%d) Time: %d", m, timer.Elapsed());
    }
    // A fault after the last row read refuses the whole sheet.
    if (reader.GetFailure() != ReadFailure::kNone) return fail(reader.GetFailure(), reader.GetFailureDetail());
  }
  if (!rows->Close(json, outcome.encoded)) return full(0);
  if (rowCount == 0) {
    log.Log("Writer Time: %d", timer.Elapsed());
    return fail(ReadFailure::kNoOrders, "no rows from sheet row 3 on");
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
  const int rows = ConvertSheet(reader, path, bounds, text, timer, outcome);
  if (rows == 0) {
    if (outcome.failure == sheet::ReadFailure::kNone) outcome.failure = sheet::ReadFailure::kNoOrders;
    timer.Log().LogLevel(kErrorLevel, "nothing imported: %s (%s)",
                         std::string(sheet::ReadFailureName(outcome.failure)).c_str(), outcome.detail.c_str());
    // An XML sheet without orders still gives its empty array; nothing is
    // handed over.
    json = reader.GetMode() == 1 && outcome.failure == sheet::ReadFailure::kNoOrders ? std::move(text) : CString();
    outcome.encoded.clear();
    return 0;
  }
  json = std::move(text);
  return rows;
}

CString EncodeOrderText(const CString& utf8Json) {
  OrderTextEncoder encoder;
  encoder.Reserve(std::min<std::size_t>(utf8Json.size() * 3, SIZE_MAX / 4) / 2);
  encoder.Add(utf8Json);
  return encoder.Finish();
}
