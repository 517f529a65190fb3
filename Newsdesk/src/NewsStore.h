#pragma once
// CNewsStore: every message of every account in one SQLite file, table
// dbMsgRecord. Owns the connection, the current account and the record
// manager that feeds the record dialog. Operations answer 1 on success and 0
// on failure.
//
// It runs on the GUI thread and never holds it for long: a statement waits
// only briefly for another program's lock; writes that cannot be done now (a
// lock, a read-only or full file) wait in order in memory and are tried again
// later, from the event loop, as are the unread messages of a file that was
// locked at start. A file SQLite cannot read is set aside and a new one made.
// The messages of one reply go in as one transaction, written a slice at a
// time so the GUI thread keeps answering. Every such event goes to the
// host's log (NewsLog.h).

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include "CppSQLite3.h"
#include "NewsManager.h"

class CNewsItem;

// How long one statement on the GUI thread waits for another program's lock.
inline constexpr int kStoreBusyTimeoutMs = 50;
// How long one slice of writing holds the GUI thread.
inline constexpr int kStoreSliceMs = 20;
// The first wait before writes that failed are tried again; it doubles up to
// a minute while they keep failing.
inline constexpr int kStoreRetryFirstMs = 1000;
inline constexpr int kStoreRetryMostMs = 60000;

class CNewsStore {
 public:
  // path is taken the Windows way (".\userdata\FVGroup.db").
  explicit CNewsStore(const std::string& path, int busyTimeoutMs = kStoreBusyTimeoutMs);
  CNewsStore(const CNewsStore&) = delete;
  CNewsStore& operator=(const CNewsStore&) = delete;
  // Writes what still waits for a moment; what then remains is rolled back
  // whole and named in the log.
  virtual ~CNewsStore();

  bool IsOpen() const { return m_db.IsOpen(); }
  void SetUser(const std::string& user) { m_user = user; }
  const std::string& GetUser() const { return m_user; }

  // Inserts between these go into the file in one transaction (nested pairs
  // count as one).
  void BeginBatch();
  void EndBatch();

  // 1 when written or waiting to be written; 0 when refused (the id is
  // already stored, no store).
  int Insert(const CNewsItem* item);
  // Appends the account's unread messages to `manager` (not emptied first).
  // When the file cannot be read now (locked at start), 0; they are read
  // later, appended (those not in the manager by then) and announced to the
  // handler given to SetLateUnreadHandler.
  int LoadUnread(CNewsManager* manager);
  // Replaces the record manager's list with the account's messages whose class
  // path starts with `classPrefix` (all when empty), the ones still waiting
  // to be written included.
  int LoadAll(const std::string& classPrefix);
  // Deletes the account's read messages under `classPrefix`, then empties the
  // record manager's list.
  int DeleteRead(const std::string& classPrefix);
  // Marks one message read, whatever its account.
  int MarkRead(const std::string& id);
  int Exec(const char* sql, const CppSQLite3Params& params);

  // The number of records appended late to the LoadUnread manager.
  void SetLateUnreadHandler(std::function<void(int added)> handler) { m_lateUnreadHandler = std::move(handler); }
  // Statements not yet in the file (those of a transaction under way
  // included).
  std::size_t PendingWrites() const;
  // Writes what waits for about `budgetMs` (at least one statement); true
  // when nothing waits any more. The event loop calls it by itself.
  bool WritePending(int budgetMs);
  void SetRetryFirstMs(int milliseconds) { m_retryFirstMs = m_retryMs = milliseconds; }
  // The store's own connection, for pragmas in tests and benchmarks.
  CppSQLite3DB& Connection() { return m_db; }
  const std::string& FilePath() const { return m_path; }

  CNewsManager& RecordManager() { return m_records; }

 private:
  enum class WriteKind { Insert, MarkRead, Other };
  struct StoreWrite {
    WriteKind kind;
    std::string sql;
    CppSQLite3Params params;
  };
  // Statements that go into the file together, in one transaction.
  struct WriteUnit {
    std::vector<StoreWrite> writes;
    std::size_t done = 0;
    std::size_t refused = 0;
  };

  void OpenFile();
  // Checks the file and makes the table on the first start; false when that
  // must wait (a lock) or the store had to give up.
  bool EnsureReady();
  void ReplaceCorruptFile(const CppSQLite3Exception& failure);
  int Submit(StoreWrite write);
  // false when the statement was refused (it will not be tried again).
  bool RunWrite(WriteUnit& unit, const StoreWrite& write);
  void OnWriteFailure(const CppSQLite3Exception& failure, WriteUnit& unit);
  void ScheduleWrite(int delayMs);
  void ScheduleRetry();
  void NoteTrouble(const std::string& what, const CppSQLite3Exception& failure);
  void NoteRecovered();
  void TryLateUnread();
  // Selects the account's rows (optionally only unread ones, optionally under
  // a class prefix) into freshly made records.
  int LoadRows(bool unreadOnly, const std::string& classPrefix, bool withReadFlag, CNewsManager& target,
               bool replace, bool onlyNew);
  // The messages still waiting to be written, as a load would read them; a
  // waiting mark-read counts as done.
  void AddWaitingRows(const std::string& classPrefix, bool unreadOnly, bool withReadFlag,
                      std::vector<std::unique_ptr<CNewsItem>>& rows) const;

  std::string m_path;
  std::string m_user;
  CppSQLite3DB m_db;
  bool m_ready = false;
  int m_batchDepth = 0;
  WriteUnit m_batch;
  std::deque<WriteUnit> m_units;
  bool m_lastRefused = false;
  bool m_troubled = false;
  int m_retryFirstMs = kStoreRetryFirstMs;
  int m_retryMs = kStoreRetryFirstMs;
  CNewsManager* m_lateUnread = nullptr;
  std::function<void(int)> m_lateUnreadHandler;
  QTimer m_writer;
  CNewsManager m_records;
};

// The LIKE pattern matching every text that starts with `prefix`: '%', '_'
// and the escape byte '\' in the prefix match only themselves.
std::string LikePrefixPattern(const std::string& prefix);
