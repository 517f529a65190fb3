// The message store's GUI-thread side: opening the file, reading what the
// windows show, and handing writes to the writing thread (NewsStoreWriter.cpp).
#include "NewsStore.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <future>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "NewsItem.h"
#include "NewsLog.h"
#include "NewsLogLine.h"
#include "NewsStoreFile.h"
#include "NewsStoreSchema.h"
#include "NewsStoreSql.h"
#include "platform/WindowsPath.h"

namespace {

using namespace newsdesk::store;
using newsdesk::kLogError;
using newsdesk::kLogStatus;
using newsdesk::NewsLog;

const char* const kInsert =
    "insert into dbMsgRecord (id, user, type, title, content, remindType, url, class, occrueTime, isRead) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char* const kMarkRead = "update dbMsgRecord set isRead = 1 where id = ?";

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

CNewsStore::CNewsStore(const std::string& path, int busyTimeoutMs)
    : m_path(platform::NativePath(path)), m_busyTimeoutMs(busyTimeoutMs) {
  m_db.SetBusyTimeout(busyTimeoutMs);
  m_lateReader.setSingleShot(true);
  QObject::connect(&m_lateReader, &QTimer::timeout, &m_lateReader, [this] { TryLateUnread(); });
  OpenFile();
  if (IsOpen()) m_writer = std::thread([this] { WriterMain(); });
}

CNewsStore::~CNewsStore() {
  m_lateReader.stop();
  m_lateUnread = nullptr;
  m_batchDepth = m_batchDepth > 0 ? 1 : 0;
  EndBatch();
  if (m_writer.joinable()) {
    {
      std::lock_guard queue(m_queueLock);
      m_stopping = true;
      m_stopBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStoreExitBudgetMs);
    }
    m_wake.notify_all();
    m_writer.join();
  }
  m_db.Close();
}

void CNewsStore::OpenFile() {
  try {
    m_db.Open(m_path);
  } catch (const CppSQLite3Exception& failure) {
    NewsLog(kLogError, "message store: cannot open " + m_path + ": " + failure.LogText() +
                           "; messages are not stored");
    m_db.Close();
    return;
  }
  std::lock_guard file(m_fileLock);
  std::optional<CppSQLite3Exception> failure;
  switch (PrepareFile(m_db, failure)) {
    case FileState::Ready: m_fileReady = true; return;
    case FileState::Wait:
      // The writing thread tries again; the unread messages come once it could.
      NoteTrouble("cannot use " + m_path + " yet", *failure);
      return;
    case FileState::Corrupt:
      if (!ReplaceCorruptFile(m_db, m_dbGeneration, *failure)) m_db.Close();
      return;
    case FileState::Failed:
      NewsLog(kLogError, "message store: cannot use " + m_path + ": " + failure->LogText() +
                             "; messages are not stored");
      m_db.Close();
      return;
  }
}

CNewsStore::FileState CNewsStore::PrepareFile(CppSQLite3DB& db, std::optional<CppSQLite3Exception>& failure) {
  try {
    std::string verdict;
    {
      CppSQLite3Query check = db.Query("pragma quick_check(1)");
      if (!check.AtEnd()) verdict = check.FieldText(0);
    }
    if (verdict != "ok") throw CppSQLite3Exception(SQLITE_CORRUPT, verdict.c_str());
    // On every start after the first the table is there and stays as it is.
    const bool made =
        db.Query("select count(*) from sqlite_master where type = 'table' and name = 'dbMsgRecord'").FieldInt(0) > 0;
    if (!made) {
      db.Exec("begin immediate");
      db.Exec(newsdesk::kCreateMessageTable);
      db.Exec(newsdesk::kCreatePruneTrigger);
      db.Exec("commit");
    }
    if (db.IsReadOnly())
      NewsLog(kLogError, "message store: " + m_path + " is read-only; messages are read, new ones wait to be written");
    return FileState::Ready;
  } catch (const CppSQLite3Exception& caught) {
    RollBack(db);
    failure.emplace(caught);
    if (IsCorrupt(caught.ErrorCode())) return FileState::Corrupt;
    if (IsPassing(caught.ErrorCode())) return FileState::Wait;
    return FileState::Failed;
  }
}

bool CNewsStore::ReplaceCorruptFile(CppSQLite3DB& db, unsigned& generation, const CppSQLite3Exception& failure) {
  RollBack(db);
  db.Close();
  m_fileReady = false;
  // The other thread found it first and made the new file: open that one.
  if (generation == m_generation) {
    const std::string aside = newsdesk::SetAsideCorruptFile(m_path, std::time(nullptr));
    if (aside.empty()) {
      NewsLog(kLogError, "message store: " + m_path + " is not a readable database (" + failure.LogText() +
                             ") and could not be moved aside; messages are not stored");
      m_givenUp = true;
      return false;
    }
    NewsLog(kLogError, "message store: " + m_path + " is not a readable database (" + failure.LogText() +
                           "); moved aside as " + aside + " and a new one made");
    ++m_generation;
  }
  generation = m_generation;
  std::optional<CppSQLite3Exception> again;
  try {
    db.Open(m_path);
    if (PrepareFile(db, again) == FileState::Ready) {
      m_fileReady = true;
      return true;
    }
  } catch (const CppSQLite3Exception& caught) {
    again.emplace(caught);
  }
  NewsLog(kLogError, "message store: cannot make a new " + m_path + ": " + (again ? again->LogText() : "") +
                         "; messages are not stored");
  db.Close();
  m_givenUp = true;
  return false;
}

void CNewsStore::NoteTrouble(const std::string& what, const CppSQLite3Exception& failure) {
  // Once for each stretch of trouble, not for every try, whichever thread
  // meets it.
  if (m_troubled.exchange(true)) return;
  std::size_t waiting = 0;
  {
    std::lock_guard queue(m_queueLock);
    for (const WriteUnit& unit : m_units) waiting += unit.writes.size();
  }
  NewsLog(kLogError, "message store: " + what + " (" + failure.LogText() + "); " + std::to_string(waiting) +
                         " statements wait and are tried again later");
}

void CNewsStore::BeginBatch() { ++m_batchDepth; }

void CNewsStore::EndBatch() {
  if (m_batchDepth == 0 || --m_batchDepth > 0) return;
  if (m_batch.writes.empty()) return;
  {
    std::lock_guard queue(m_queueLock);
    m_units.push_back(std::move(m_batch));
  }
  m_batch = WriteUnit{};
  m_wake.notify_all();
}

int CNewsStore::Submit(StoreWrite write) {
  if (!IsOpen()) return 0;
  if (m_batchDepth > 0) {
    m_batch.writes.push_back(std::move(write));
    return 1;
  }
  if (!Vet(write)) return 0;
  WriteUnit unit;
  unit.writes.push_back(std::move(write));
  {
    std::lock_guard queue(m_queueLock);
    m_units.push_back(std::move(unit));
  }
  m_wake.notify_all();
  return 1;
}

bool CNewsStore::Vet(const StoreWrite& write) {
  std::lock_guard file(m_fileLock);
  try {
    // A file that cannot be read now is the writing thread's to wait for.
    if (!ReadyToRead()) return true;
    m_db.Check(write.sql.c_str());
    if (write.kind != WriteKind::Insert) return true;
    const std::string id = Text(write.params[0]);
    bool stored = false;
    {
      std::lock_guard queue(m_queueLock);
      for (const WriteUnit& unit : m_units)
        for (const StoreWrite& waiting : unit.writes)
          stored = stored || (waiting.kind == WriteKind::Insert && Text(waiting.params[0]) == id);
    }
    stored = stored || !m_db.Query("select 1 from dbMsgRecord where id = ?", {id}).AtEnd();
    if (stored) NewsLog(kLogError, "message store: refused: a message with this id is already stored");
    return !stored;
  } catch (const CppSQLite3Exception& failure) {
    if (IsPassing(failure.ErrorCode()) || IsCorrupt(failure.ErrorCode())) return true;
    NewsLog(kLogError, "message store: refused: " + failure.LogText());
    return false;
  }
}

bool CNewsStore::ReadyToRead() {
  if (!IsOpen()) return false;
  if (m_dbGeneration != m_generation) {
    // The file was set aside and a new one made: read that.
    try {
      m_dbGeneration = m_generation;
      m_db.Open(m_path);
    } catch (const CppSQLite3Exception& failure) {
      NewsLog(kLogError, "message store: cannot open " + m_path + " again: " + failure.LogText() +
                             "; messages are not stored");
      m_db.Close();
      return false;
    }
  }
  return m_fileReady;
}

std::size_t CNewsStore::PendingWrites() const {
  std::size_t waiting = m_batch.writes.size();
  std::lock_guard queue(m_queueLock);
  for (const WriteUnit& unit : m_units) waiting += unit.writes.size();
  return waiting;
}

void CNewsStore::SetRetryFirstMs(int milliseconds) {
  m_retryFirstMs = milliseconds;
  m_lateRetryMs = milliseconds;
  {
    std::lock_guard queue(m_queueLock);
    m_retryReset = true;
    m_nextTry = std::chrono::steady_clock::now();
  }
  m_wake.notify_all();
}

void CNewsStore::RunOnWriter(const std::function<void(CppSQLite3DB&)>& task) {
  if (!m_writer.joinable()) return;
  std::promise<void> done;
  {
    std::lock_guard queue(m_queueLock);
    m_writerTasks.push_back([&] {
      WriterReady();
      task(m_writerDb);
      done.set_value();
    });
  }
  m_wake.notify_all();
  done.get_future().wait();
}

void CNewsStore::ScheduleLateRead() {
  // A try already on its way stands.
  if (m_lateReader.isActive()) return;
  m_lateReader.start(m_lateRetryMs);
  m_lateRetryMs = std::min(m_lateRetryMs * 2, kStoreRetryMostMs);
}

void CNewsStore::TryLateUnread() {
  CNewsManager* target = m_lateUnread;
  if (!target) return;
  const int before = target->GetCount();
  if (LoadRows(true, {}, false, *target, false, true) == 0) {
    if (IsOpen()) ScheduleLateRead();
    return;
  }
  m_lateUnread = nullptr;
  const int added = target->GetCount() - before;
  NewsLog(kLogStatus, "message store: " + std::to_string(added) + " unread messages read from " + m_path +
                          " once it could be read");
  m_lateRetryMs = m_retryFirstMs;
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
  {
    // The writing thread commits only between this read and the next.
    std::lock_guard file(m_fileLock);
    if (!ReadyToRead()) return 0;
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
        if (!ReplaceCorruptFile(m_db, m_dbGeneration, failure)) m_db.Close();
      } else if (IsPassing(failure.ErrorCode())) {
        NoteTrouble("reading " + m_path + " failed", failure);
      } else {
        NewsLog(kLogError, "message store: reading " + m_path + " failed: " + failure.LogText());
      }
      return 0;
    }
    std::lock_guard queue(m_queueLock);
    AddWaitingRows(classPrefix, unreadOnly, withReadFlag, rows);
  }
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
  if (LoadRows(true, {}, false, *manager, false, false) == 1) return 1;
  // Locked (or set aside and made new): read once the file can be read.
  if (IsOpen() && (!m_fileReady || m_troubled)) {
    m_lateUnread = manager;
    ScheduleLateRead();
  }
  return 0;
}

int CNewsStore::LoadAll(const std::string& classPrefix) {
  return LoadRows(false, classPrefix, true, m_records, true, false);
}

void CNewsStore::AddWaitingRows(const std::string& classPrefix, bool unreadOnly, bool withReadFlag,
                                std::vector<std::unique_ptr<CNewsItem>>& rows) const {
  // Nothing of a transaction under way is in the file yet for this
  // connection: every queued statement still waits. They are played over
  // the rows read, in their order, as the file will see them.
  std::unordered_multimap<std::string, std::size_t> byId;
  for (std::size_t i = 0; i < rows.size(); ++i) byId.emplace(rows[i]->GetId(), i);
  bool removed = false;
  for (const WriteUnit& unit : m_units) {
    for (const StoreWrite& write : unit.writes) {
      switch (write.kind) {
        case WriteKind::Insert: {
          if (Text(write.params[1]) != m_user || !StartsWithClassPrefix(Text(write.params[7]), classPrefix)) break;
          const int isRead = Number(write.params[9]);
          if (unreadOnly && isRead) break;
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
          item->isRead = withReadFlag ? isRead : item->isRead;
          byId.emplace(item->GetId(), rows.size());
          rows.push_back(std::move(item));
          break;
        }
        case WriteKind::MarkRead: {
          const auto [first, last] = byId.equal_range(Text(write.params[0]));
          for (auto at = first; at != last; ++at) {
            std::unique_ptr<CNewsItem>& row = rows[at->second];
            if (!row) continue;
            if (unreadOnly) {
              row.reset();
              removed = true;
            } else if (withReadFlag) {
              row->isRead = 1;
            }
          }
          break;
        }
        case WriteKind::DeleteRead: {
          // Unread rows are never deleted by it.
          if (unreadOnly || !withReadFlag || Text(write.params[0]) != m_user) break;
          const std::string prefix = write.params.size() > 3 ? Text(write.params[3]) : std::string();
          for (std::unique_ptr<CNewsItem>& row : rows) {
            if (row && row->isRead == 1 && StartsWithClassPrefix(row->GetClassPath(), prefix)) {
              row.reset();
              removed = true;
            }
          }
          break;
        }
        case WriteKind::Other: break;
      }
    }
  }
  if (removed) rows.erase(std::remove(rows.begin(), rows.end(), nullptr), rows.end());
}

int CNewsStore::DeleteRead(const std::string& classPrefix) {
  if (!IsOpen()) return 0;
  std::string sql = "delete from dbMsgRecord where user = ? and isRead = 1";
  CppSQLite3Params params{m_user};
  AddClassPrefix(sql, params, classPrefix);
  if (!Submit({WriteKind::DeleteRead, std::move(sql), std::move(params)})) return 0;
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
