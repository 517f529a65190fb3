#include "NewsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <unordered_set>
#include <vector>

#include "NewsItem.h"
#include "NewsLog.h"
#include "NewsLogLine.h"
#include "NewsStoreFile.h"
#include "platform/WindowsPath.h"

namespace {

using newsdesk::kLogError;
using newsdesk::kLogStatus;
using newsdesk::NewsLog;

const char* const kCreateTable =
    "create table dbMsgRecord ( [id] varchar(128) PRIMARY KEY NOT NULL, user varchar(128), type integer, "
    "title varchar(128), content varchar(4069), remindType varchar(128), url varchar(1024), class varchar(256), "
    "occrueTime datetime, isRead integer)";

const char* const kCreateTrigger =
    "create trigger delete_Msg_Outmoded after insert on dbMsgRecord for each row when (select count(*) from "
    "dbMsgRecord) > 500 begin delete from dbMsgRecord where julianday(datetime('now','localtime'))-"
    "julianday(occrueTime)>7 and type>=10; delete from dbMsgRecord where julianday(datetime('now','localtime'))-"
    "julianday(occrueTime)>30; end;";

const char* const kInsert =
    "insert into dbMsgRecord (id, user, type, title, content, remindType, url, class, occrueTime, isRead) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* const kMarkRead = "update dbMsgRecord set isRead = 1 where id = ?";

// How long the store may still write while it closes.
constexpr int kExitBudgetMs = 300;

// The class path starts with the prefix. LIKE (with '%', '_' and '\'
// escaped) folds ASCII letter case; it reads code page 936 bytes as broken
// UTF-8, so it cannot tell many double-byte characters apart. The byte
// comparison beside it can, folding ASCII case the same way.
const char* const kClassPrefix =
    " and class like ? escape '\\' and upper(substr(cast(class as blob), 1, ?)) = upper(cast(? as blob))";

void AddClassPrefix(std::string& sql, CppSQLite3Params& params, const std::string& prefix) {
  if (prefix.empty()) return;
  sql += kClassPrefix;
  params.emplace_back(LikePrefixPattern(prefix));
  params.emplace_back(static_cast<int>(prefix.size()));
  params.emplace_back(prefix);
}

// The same test in memory, for messages not yet in the file.
bool StartsWithClassPrefix(const std::string& classPath, const std::string& prefix) {
  if (classPath.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), classPath.begin(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
}

// A file SQLite cannot read as a database.
bool IsCorrupt(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

// Failures that pass: another program's lock, a read-only or full file, the
// disk. The statement is tried again later.
bool IsPassing(int code) {
  switch (code) {
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL: return true;
    default: return false;
  }
}

void RollBack(CppSQLite3DB& db) {
  try {
    if (db.InTransaction()) db.Exec("rollback");
  } catch (const CppSQLite3Exception&) {
  }
}

std::string Text(const CppSQLite3Param& param) {
  const std::string* text = std::get_if<std::string>(&param);
  return text ? *text : std::string();
}

int Number(const CppSQLite3Param& param) {
  const int* number = std::get_if<int>(&param);
  return number ? *number : 0;
}

}  // namespace

std::string LikePrefixPattern(const std::string& prefix) {
  std::string pattern;
  pattern.reserve(prefix.size() + 1);
  for (const char c : prefix) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

CNewsStore::CNewsStore(const std::string& path, int busyTimeoutMs) : m_path(platform::NativePath(path)) {
  m_db.SetBusyTimeout(busyTimeoutMs);
  m_writer.setSingleShot(true);
  QObject::connect(&m_writer, &QTimer::timeout, &m_writer, [this] { WritePending(kStoreSliceMs); });
  OpenFile();
}

CNewsStore::~CNewsStore() {
  m_writer.stop();
  m_lateUnread = nullptr;
  m_batchDepth = m_batchDepth > 0 ? 1 : 0;
  EndBatch();
  if (IsOpen() && !m_units.empty()) WritePending(kExitBudgetMs);
  m_writer.stop();
  if (!m_units.empty()) {
    // What the open transaction holds goes with the rollback.
    std::size_t lost = 0;
    for (const WriteUnit& unit : m_units) lost += unit.writes.size();
    if (!m_db.InTransaction()) lost -= m_units.front().done;
    RollBack(m_db);
    NewsLog(kLogError, "message store: " + std::to_string(lost) + " statements for " + m_path +
                           " could not be written before exit and are lost");
  }
  m_db.Close();
}

void CNewsStore::OpenFile() {
  m_ready = false;
  try {
    m_db.Open(m_path);
  } catch (const CppSQLite3Exception& failure) {
    NewsLog(kLogError, "message store: cannot open " + m_path + ": " + failure.ErrorMessage() +
                           "; messages are not stored");
    m_db.Close();
    return;
  }
  EnsureReady();
}

bool CNewsStore::EnsureReady() {
  if (!IsOpen()) return false;
  if (m_ready) return true;
  try {
    std::string verdict;
    {
      CppSQLite3Query check = m_db.Query("pragma quick_check(1)");
      if (!check.AtEnd()) verdict = check.FieldText(0);
    }
    if (verdict != "ok") throw CppSQLite3Exception(SQLITE_CORRUPT, verdict.c_str());
    // On every start after the first the table is there and stays as it is.
    const bool made =
        m_db.Query("select count(*) from sqlite_master where type = 'table' and name = 'dbMsgRecord'").FieldInt(0) > 0;
    if (!made) {
      m_db.Exec("begin immediate");
      m_db.Exec(kCreateTable);
      m_db.Exec(kCreateTrigger);
      m_db.Exec("commit");
    }
    m_ready = true;
    if (m_db.IsReadOnly())
      NewsLog(kLogError, "message store: " + m_path + " is read-only; messages are read, new ones wait to be written");
    return true;
  } catch (const CppSQLite3Exception& failure) {
    RollBack(m_db);
    if (IsCorrupt(failure.ErrorCode())) {
      ReplaceCorruptFile(failure);
      return m_ready;
    }
    if (IsPassing(failure.ErrorCode())) {
      NoteTrouble("cannot use " + m_path + " yet", failure);
      ScheduleRetry();
      return false;
    }
    NewsLog(kLogError, "message store: cannot use " + m_path + ": " + failure.ErrorMessage() +
                           "; messages are not stored");
    m_db.Close();
    return false;
  }
}

void CNewsStore::ReplaceCorruptFile(const CppSQLite3Exception& failure) {
  static bool replacing = false;
  m_db.Close();
  m_ready = false;
  if (replacing) return;
  const std::string aside = newsdesk::SetAsideCorruptFile(m_path, std::time(nullptr));
  if (aside.empty()) {
    NewsLog(kLogError, "message store: " + m_path + " is not a readable database (" + failure.ErrorMessage() +
                           ") and could not be moved aside; messages are not stored");
    return;
  }
  NewsLog(kLogError, "message store: " + m_path + " is not a readable database (" + failure.ErrorMessage() +
                         "); moved aside as " + aside + " and a new one made");
  // What was half written into the old file goes into the new one whole.
  for (WriteUnit& unit : m_units) unit.done = unit.refused = 0;
  replacing = true;
  OpenFile();
  replacing = false;
}

void CNewsStore::BeginBatch() { ++m_batchDepth; }

void CNewsStore::EndBatch() {
  if (m_batchDepth == 0 || --m_batchDepth > 0) return;
  if (m_batch.writes.empty()) return;
  m_units.push_back(std::move(m_batch));
  m_batch = WriteUnit{};
  if (m_units.size() == 1) WritePending(kStoreSliceMs);
}

int CNewsStore::Submit(StoreWrite write) {
  if (!IsOpen()) return 0;
  if (m_batchDepth > 0) {
    m_batch.writes.push_back(std::move(write));
    return 1;
  }
  WriteUnit unit;
  unit.writes.push_back(std::move(write));
  m_units.push_back(std::move(unit));
  // Behind writes still waiting it takes its turn in order.
  if (m_units.size() > 1) return 1;
  m_lastRefused = false;
  WritePending(kStoreSliceMs);
  return m_lastRefused ? 0 : 1;
}

std::size_t CNewsStore::PendingWrites() const {
  std::size_t waiting = m_batch.writes.size();
  // A transaction's statements are in the file once it has committed.
  for (const WriteUnit& unit : m_units) waiting += unit.writes.size();
  return waiting;
}

bool CNewsStore::WritePending(int budgetMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  const auto timeIsUp = [&] { return std::chrono::steady_clock::now() >= deadline; };
  if (!EnsureReady()) return m_units.empty() && !m_lateUnread;
  // A read-only file may have become writable: only a new connection sees it.
  if (m_db.IsReadOnly() && !m_units.empty() && !m_db.InTransaction()) {
    try {
      m_db.Open(m_path);
    } catch (const CppSQLite3Exception& failure) {
      m_db.Close();
      NewsLog(kLogError, "message store: cannot open " + m_path + " again: " + failure.ErrorMessage() +
                             "; messages are not stored");
      return false;
    }
  }
  // Before this session's own writes land, so none is read twice.
  if (m_lateUnread && !m_db.InTransaction()) TryLateUnread();
  while (!m_units.empty()) {
    WriteUnit& unit = m_units.front();
    try {
      if (unit.writes.size() > 1 && !m_db.InTransaction()) m_db.Exec("begin immediate");
      while (unit.done < unit.writes.size()) {
        RunWrite(unit, unit.writes[unit.done]);
        ++unit.done;
        if (unit.done < unit.writes.size() && timeIsUp()) {
          ScheduleWrite(0);
          return false;
        }
      }
      if (m_db.InTransaction()) m_db.Exec("commit");
    } catch (const CppSQLite3Exception& failure) {
      OnWriteFailure(failure, unit);
      return false;
    }
    if (unit.refused > 1)
      NewsLog(kLogError, "message store: " + std::to_string(unit.refused) + " of " +
                             std::to_string(unit.writes.size()) + " statements refused in one transaction");
    m_units.pop_front();
    NoteRecovered();
    if (!m_units.empty() && timeIsUp()) {
      ScheduleWrite(0);
      return false;
    }
  }
  if (m_lateUnread) ScheduleRetry();
  return !m_lateUnread;
}

bool CNewsStore::RunWrite(WriteUnit& unit, const StoreWrite& write) {
  try {
    m_db.Exec(write.sql.c_str(), write.params);
    return true;
  } catch (const CppSQLite3Exception& failure) {
    if (IsPassing(failure.ErrorCode()) || IsCorrupt(failure.ErrorCode())) throw;
    // Refused for good (an id already stored, a statement the file cannot
    // take): it is not tried again.
    if (unit.refused++ == 0) NewsLog(kLogError, std::string("message store: refused: ") + failure.ErrorMessage());
    m_lastRefused = true;
    return false;
  }
}

void CNewsStore::OnWriteFailure(const CppSQLite3Exception& failure, WriteUnit& unit) {
  const int code = failure.ErrorCode();
  if (IsCorrupt(code)) {
    RollBack(m_db);
    ReplaceCorruptFile(failure);
    ScheduleWrite(0);
    return;
  }
  const bool several = unit.writes.size() > 1;
  // Another program's lock passes soon: the transaction stays open and goes
  // on where it stopped. Otherwise it starts again whole, later.
  if (several && code != SQLITE_BUSY && code != SQLITE_LOCKED) RollBack(m_db);
  if (several && !m_db.InTransaction()) unit.done = unit.refused = 0;
  if (!IsPassing(code)) {
    // Not a failure of a statement (those are refused one by one): give the
    // unit up rather than try it for ever.
    NewsLog(kLogError, "message store: " + std::to_string(unit.writes.size()) +
                           " statements given up: " + failure.ErrorMessage());
    RollBack(m_db);
    m_units.pop_front();
    if (!m_units.empty()) ScheduleWrite(0);
    return;
  }
  NoteTrouble("writing to " + m_path + " waits", failure);
  ScheduleRetry();
}

void CNewsStore::ScheduleWrite(int delayMs) { m_writer.start(delayMs); }

void CNewsStore::ScheduleRetry() {
  // A try already on its way stands.
  if (m_writer.isActive()) return;
  m_writer.start(m_retryMs);
  m_retryMs = std::min(m_retryMs * 2, kStoreRetryMostMs);
}

void CNewsStore::NoteTrouble(const std::string& what, const CppSQLite3Exception& failure) {
  // Once for each stretch of trouble, not for every try.
  if (m_troubled) return;
  m_troubled = true;
  NewsLog(kLogError, "message store: " + what + " (" + failure.ErrorMessage() + "); " +
                         std::to_string(PendingWrites()) + " statements wait and are tried again later");
}

void CNewsStore::NoteRecovered() {
  m_retryMs = m_retryFirstMs;
  if (!m_troubled) return;
  m_troubled = false;
  NewsLog(kLogStatus, "message store: " + m_path + " takes writes again; " + std::to_string(PendingWrites()) +
                          " statements still wait");
}

void CNewsStore::TryLateUnread() {
  CNewsManager* target = m_lateUnread;
  const int before = target->GetCount();
  if (LoadRows(true, {}, false, *target, false, true) == 0) return;
  m_lateUnread = nullptr;
  const int added = target->GetCount() - before;
  NewsLog(kLogStatus, "message store: " + std::to_string(added) + " unread messages read from " + m_path +
                          " once it could be read");
  m_retryMs = m_retryFirstMs;
  if (m_lateUnreadHandler) m_lateUnreadHandler(added);
}

int CNewsStore::LoadRows(bool unreadOnly, const std::string& classPrefix, bool withReadFlag, CNewsManager& target,
                         bool replace, bool onlyNew) {
  if (!IsOpen()) return 0;
  std::string sql = "select * from dbMsgRecord where user = ?";
  CppSQLite3Params params{m_user};
  if (unreadOnly) sql += " and isRead = 0";
  AddClassPrefix(sql, params, classPrefix);
  // Rows are read whole before the target changes, so a failure half way
  // leaves the target as it was.
  std::vector<std::unique_ptr<CNewsItem>> rows;
  try {
    for (CppSQLite3Query query = m_db.Query(sql.c_str(), params); !query.AtEnd(); query.Next()) {
      auto item = std::make_unique<CNewsItem>();
      item->SetId(query.FieldText(0));
      item->user = query.FieldText(1);
      item->type = query.FieldInt(2, 0);
      item->SetTitle(query.FieldText(3));
      item->SetContent(query.FieldText(4));
      item->SetRemindType(query.FieldText(5));
      item->SetUrl(query.FieldText(6));
      item->SetClassPath(query.FieldText(7));
      item->SetOccrueTime(query.FieldText(8));
      if (withReadFlag) item->isRead = query.FieldInt(9, 0);
      rows.push_back(std::move(item));
    }
  } catch (const CppSQLite3Exception& failure) {
    if (IsCorrupt(failure.ErrorCode())) {
      ReplaceCorruptFile(failure);
    } else if (IsPassing(failure.ErrorCode())) {
      NoteTrouble("reading " + m_path + " failed", failure);
    } else {
      NewsLog(kLogError, "message store: reading " + m_path + " failed: " + failure.ErrorMessage());
    }
    return 0;
  }
  AddWaitingRows(classPrefix, unreadOnly, withReadFlag, rows);
  if (onlyNew) {
    std::unordered_set<std::string> known;
    for (int i = 0, count = target.GetCount(); i < count; ++i) known.insert(target.GetAt(i)->GetId());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto& row) { return known.count(row->GetId()) > 0; }),
               rows.end());
  }
  if (replace) target.Clear();
  for (auto& item : rows) target.Add(item.release());
  return 1;
}

int CNewsStore::LoadUnread(CNewsManager* manager) {
  if (!manager || !IsOpen()) return 0;
  if (EnsureReady() && LoadRows(true, {}, false, *manager, false, false) == 1) return 1;
  // Locked (or set aside and made new): read once the file can be read.
  if (IsOpen() && (!m_ready || m_troubled)) {
    m_lateUnread = manager;
    ScheduleRetry();
  }
  return 0;
}

int CNewsStore::LoadAll(const std::string& classPrefix) {
  if (!EnsureReady()) return 0;
  return LoadRows(false, classPrefix, true, m_records, true, false);
}

void CNewsStore::AddWaitingRows(const std::string& classPrefix, bool unreadOnly, bool withReadFlag,
                                std::vector<std::unique_ptr<CNewsItem>>& rows) const {
  std::unordered_set<std::string> markedRead;
  for (const WriteUnit& unit : m_units)
    for (const StoreWrite& write : unit.writes)
      if (write.kind == WriteKind::MarkRead) markedRead.insert(Text(write.params[0]));
  for (auto& row : rows)
    if (withReadFlag && markedRead.count(row->GetId())) row->isRead = 1;
  for (const WriteUnit& unit : m_units) {
    // What the open transaction already holds was read from the file.
    const std::size_t first = &unit == &m_units.front() && m_db.InTransaction() ? unit.done : 0;
    for (std::size_t i = first; i < unit.writes.size(); ++i) {
      const StoreWrite& write = unit.writes[i];
      if (write.kind != WriteKind::Insert || Text(write.params[1]) != m_user ||
          !StartsWithClassPrefix(Text(write.params[7]), classPrefix))
        continue;
      const int isRead = markedRead.count(Text(write.params[0])) ? 1 : Number(write.params[9]);
      if (unreadOnly && isRead) continue;
      auto item = std::make_unique<CNewsItem>();
      item->SetId(Text(write.params[0]));
      item->user = Text(write.params[1]);
      item->type = Number(write.params[2]);
      item->SetTitle(Text(write.params[3]));
      item->SetContent(Text(write.params[4]));
      item->SetRemindType(Text(write.params[5]));
      item->SetUrl(Text(write.params[6]));
      item->SetClassPath(Text(write.params[7]));
      item->SetOccrueTime(Text(write.params[8]));
      if (withReadFlag) item->isRead = isRead;
      rows.push_back(std::move(item));
    }
  }
}

int CNewsStore::DeleteRead(const std::string& classPrefix) {
  if (!IsOpen()) return 0;
  std::string sql = "delete from dbMsgRecord where user = ? and isRead = 1";
  CppSQLite3Params params{m_user};
  AddClassPrefix(sql, params, classPrefix);
  if (!Submit({WriteKind::Other, std::move(sql), std::move(params)})) return 0;
  m_records.Clear();
  return 1;
}

int CNewsStore::Insert(const CNewsItem* item) {
  if (!item) return 0;
  return Submit({WriteKind::Insert,
                 kInsert,
                 {item->GetId(), m_user, item->type, item->GetTitle(), item->GetContent(), item->GetRemindType(),
                  item->GetUrl(), item->GetClassPath(), item->GetOccrueTime(), item->type >= 10 ? 1 : 0}});
}

int CNewsStore::MarkRead(const std::string& id) { return Submit({WriteKind::MarkRead, kMarkRead, {id}}); }

int CNewsStore::Exec(const char* sql, const CppSQLite3Params& params) {
  if (!sql) return 0;
  return Submit({WriteKind::Other, sql, params});
}
