#include "OrderJson.h"

#include <chrono>
#include <sstream>
#include <utility>

#include "Base64.h"
#include "ExcelReader.h"
#include "JsonWriter.h"
#include "Logger.h"
#include "TextUtils.h"
#include "UrlEncode.h"
#include "platform/CodePage.h"

namespace {

constexpr int kAllLevels = 15;
constexpr int kErrorLevel = 1;
constexpr char kSkippedColumn[] = "items";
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
    const size_t nameAt = static_cast<size_t>(reader.GetMode() == 0 ? position - 1 : position);
    CString name = nameAt < names.size() ? names[nameAt] : CString();
    CString value = at < static_cast<int>(values.size()) ? values[static_cast<size_t>(at)] : CString();
    if (reader.GetMode() == 1) {  // XML values are UTF-8; the log holds code page 936
      Utf8ToAnsi(name);
      Utf8ToAnsi(value);
    }
    log.LogLevel(kErrorLevel, "sheet row %d, column %d \"%s\": code page 936 cannot hold the text \"%s\"", sheetRow,
                 position + 1, name.c_str(), value.c_str());
  }
}

}  // namespace

void CreateOrderJsonNode(const CStringArray& values, json::Object& node, const CStringArray& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    const CString& name = names[i];
    if (name.empty() || name == kSkippedColumn) continue;
    node[name] = i < values.size() ? values[i] : CString();
  }
}

int ExcelToOrderJson(CString path, CString& json, const CString& logFolder) {
  CExcelReader reader;
  CStringArray names;
  StepTimer timer(logFolder);
  CLogger& log = timer.Log();
  // The objects go out as they are made: a sheet's worth of them is never held.
  std::ostringstream text;
  json::Writer::ArrayStream orders(text);
  int rowCount = 0;

  log.Log("begin Time: %d", 0);
  if (!reader.OpenExcel(path)) return 0;
  log.Log("OpenExcel Time: %d", timer.Elapsed());

  if (reader.GetMode() == 0) {
    if (!reader.LoadData()) return 0;
    log.Log("LoadData Time: %d", timer.Elapsed());
    const int columns = reader.GetFieldCount();
    const int n = reader.GetRowCount() - kFirstOrderRecord;
    if (n <= 0 || columns <= 0) return 0;
    reader.ReadExcelRowValue(kNameRecord, names);
    LogUnconvertible(log, reader, kNameRecord + 2, names, names, 0);
    log.Log("ReadExcelFieldName Time: %d", timer.Elapsed());
    for (int k = 0; k < n; ++k) {
      const int m = k + 1;
      CStringArray values;
      reader.ReadExcelRowValue(k + kFirstOrderRecord, values);
      LogUnconvertible(log, reader, k + kFirstOrderRecord + 2, values, names, 0);
      log.Log("ReadExcelRowValue(%d) Time: %d", m, timer.Elapsed());
      json::Object node;
      CreateOrderJsonNode(values, node, names);
      log.Log("CreateOrderJsonNode(%d) Time: %d", m, timer.Elapsed());
      orders.Add(node);
    }
    rowCount = n;
  } else {
    reader.GetFieldName(names);
    LogUnconvertible(log, reader, 1, names, names, 0);
    log.Log("GetFieldName Time: %d", timer.Elapsed());
    long long members = 0;
    for (int m = 1; reader.NextRow() == 1; ++m) {
      ++rowCount;
      members += static_cast<long long>(names.size());
      if (members > kMaxOrderValues) {
        log.LogLevel(kErrorLevel, "sheet too large: more than %lld values, nothing imported", kMaxOrderValues);
        return 0;
      }
      log.Log("NextRow(%d) Time: %d", m, timer.Elapsed());
      CStringArray values;
      values.reserve(names.size());  // one allocation for the usual row
      reader.GetCurRowValue(values);
      LogUnconvertible(log, reader, m + kFirstOrderXmlRow - 1, values, names, 0);
      log.Log("GetCurRowValue(%d) Time: %d", m, timer.Elapsed());
      json::Object node;
      CreateOrderJsonNode(values, node, names);
      log.Log("CreateOrderJsonNode(%d) Time: %d", m, timer.Elapsed());
      orders.Add(node);
      log.Log("Insert(%d) Time: %d", m, timer.Elapsed());
    }
  }

  orders.Close();
  json = std::move(text).str();
  // Provider-mode values are code page 936: the text becomes UTF-8 as in XML mode.
  if (reader.GetMode() == 0) AnsiToUtf8(json);
  log.Log("Writer Time: %d", timer.Elapsed());
  return rowCount;
}

CString EncodeOrderText(const CString& utf8Json) {
  // Up to NUL, as Utf8ToAnsi converts; each big text is made once and moved on.
  CString text = platform::Utf8ToAnsiText(utf8Json.c_str());
  return CURLEncode().Encode(CBase64().Encode(std::move(text)).c_str());
}
