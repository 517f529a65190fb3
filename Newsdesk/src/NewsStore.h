#pragma once
// CNewsStore: every message of every account in one SQLite file, table
// dbMsgRecord. Owns the current account and the record manager that feeds
// the record dialog. Operations answer 1 on success and 0 on failure.
//
// Two connections to the file: the GUI thread reads what it shows on one;
// every write goes, in order, to the store's writing thread, which has a
// connection of its own (NewsStoreWriter.cpp). So no statement, however long
// the pruning trigger makes it, holds the window. Writes that cannot be done
// now (a lock, a read-only or full file) wait in order and are tried again
// later, as are the unread messages of a file that was locked at start. A
// file SQLite cannot read is set aside and a new one made. The messages of
// one reply go in as one transaction; at exit what is written of it is
// committed and what is not is counted in the log. Every such event goes to
// the host's log (NewsLog.h).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QTimer>

#include "CppSQLite3.h"
#include "NewsManager.h"

class CNewsItem;

// How long one statement waits for another program's lock.
inline constexpr int kStoreBusyTimeoutMs = 50;
// The first wait before writes (or a read) that failed are tried again; it
// doubles up to a minute while they keep failing.
inline constexpr int kStoreRetryFirstMs = 1000;
inline constexpr int kStoreRetryMostMs = 60000;
// How long the writing thread may still write while the store closes.
inline constexpr int kStoreExitBudgetMs = 300;

class CNewsStore {
 public:
  // path is taken the Windows way (".\userdata\FVGroup.db").
  explicit CNewsStore(const std::string& path, int busyTimeoutMs = kStoreBusyTimeoutMs);
  CNewsStore(const CNewsStore&) = delete;
  CNewsStore& operator=(const CNewsStore&) = delete;
  // Writes what still waits for a moment, commits what got written and
  // names the rest in the log.
  virtual ~CNewsStore();

  bool IsOpen() const { return m_db.IsOpen(); }
  void SetUser(const std::string& user) { m_user = user; }
  const std::string& GetUser() const { return m_user; }

  // Inserts between these go into the file in one transaction (nested pairs
  // count as one).
  void BeginBatch();
  void EndBatch();

  // 1 when written or waiting to be written; 0 when refused (outside a
  // batch: the id is already stored; no store).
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
  // Statements not yet committed to the file.
  std::size_t PendingWrites() const;
  // Statements of the transaction under way that the writing thread has run
  // and not yet committed.
  std::size_t WrittenUncommitted() const { return m_written.load(); }
  void SetRetryFirstMs(int milliseconds);
  // The GUI thread's reading connection, for pragmas in tests and benchmarks.
  CppSQLite3DB& Connection() { return m_db; }
  // Runs `task` on the writing thread's connection before its next write and
  // returns once it has run (tests: a full file, for one).
  void RunOnWriter(const std::function<void(CppSQLite3DB&)>& task);
  const std::string& FilePath() const { return m_path; }

  CNewsManager& RecordManager() { return m_records; }

 private:
  enum class WriteKind { Insert, MarkRead, DeleteRead, Other };
  struct StoreWrite {
    WriteKind kind;
    std::string sql;
    CppSQLite3Params params;
  };
  // Statements that go into the file together, in one transaction. Only
  // the writing thread changes a unit once it is queued.
  struct WriteUnit {
    std::vector<StoreWrite> writes;
    std::size_t done = 0;
    std::size_t refused = 0;
  };
  // What the file is on the calling thread's connection.
  enum class FileState { Ready, Wait, Corrupt, Failed };

  // GUI thread.
  void OpenFile();
  int Submit(StoreWrite write);
  // Whether a write may be queued: it compiles, and an insert's id is not
  // stored or waiting. A lock or a file to set aside lets it through.
  bool Vet(const StoreWrite& write);
  // With m_fileLock held: the GUI connection on the current file; false
  // when the file is not ready to read.
  bool ReadyToRead();
  void ScheduleLateRead();
  void TryLateUnread();
  // Selects the account's rows (optionally only unread ones, optionally under
  // a class prefix) into freshly made records.
  int LoadRows(bool unreadOnly, const std::string& classPrefix, bool withReadFlag, CNewsManager& target,
               bool replace, bool onlyNew);
  // The writes still waiting played over the rows read from the file, as a
  // load will read them once they are in. m_queueLock held.
  void AddWaitingRows(const std::string& classPrefix, bool unreadOnly, bool withReadFlag,
                      std::vector<std::unique_ptr<CNewsItem>>& rows) const;

  // Either thread.
  // Checks the file on `db` and makes the table on the first start.
  FileState PrepareFile(CppSQLite3DB& db, std::optional<CppSQLite3Exception>& failure);
  // With m_fileLock held: moves the file aside (unless another thread just
  // did) and opens `db` on a new one; false (and the store given up) when
  // it cannot.
  bool ReplaceCorruptFile(CppSQLite3DB& db, unsigned& generation, const CppSQLite3Exception& failure);
  void NoteTrouble(const std::string& what, const CppSQLite3Exception& failure);

  // Writing thread (NewsStoreWriter.cpp).
  void WriterMain();
  // Prepares the writer's connection on the current file; false when that
  // must wait.
  bool WriterReady();
  // Writes the front unit as far as it can.
  void WriteFrontUnit();
  bool StopDue();
  void RunWrite(WriteUnit& unit, const StoreWrite& write);
  void CommitFrontUnit(WriteUnit& unit);
  void OnWriteFailure(const CppSQLite3Exception& failure, WriteUnit& unit);
  void RetryLater();
  void NoteRecovered();
  void RunWriterTasks(std::unique_lock<std::mutex>& queue);
  // Exit: commits what the transaction under way holds and counts the rest.
  void FinishWriting();

  std::string m_path;
  std::string m_user;
  int m_busyTimeoutMs;

  // GUI thread.
  CppSQLite3DB m_db;
  unsigned m_dbGeneration = 0;
  int m_batchDepth = 0;
  WriteUnit m_batch;
  CNewsManager* m_lateUnread = nullptr;
  std::function<void(int)> m_lateUnreadHandler;
  QTimer m_lateReader;
  int m_lateRetryMs = kStoreRetryFirstMs;
  CNewsManager m_records;

  // Shared. m_fileLock is held by the GUI thread while it reads (the file
  // and then the waiting writes) and by the writing thread while it
  // commits, so a read sees every message exactly once; it is taken before
  // m_queueLock, never after.
  mutable std::mutex m_fileLock;
  // Moves on each time the file is set aside; each connection reopens when
  // it sees a generation other than its own.
  std::atomic<unsigned> m_generation{0};
  // The file holds the table (it may be read).
  std::atomic<bool> m_fileReady{false};
  // In a stretch of trouble (logged once).
  std::atomic<bool> m_troubled{false};
  // The file cannot be used at all: nothing more is tried.
  std::atomic<bool> m_givenUp{false};
  std::atomic<std::size_t> m_written{0};
  std::atomic<int> m_retryFirstMs{kStoreRetryFirstMs};
  mutable std::mutex m_queueLock;
  std::condition_variable m_wake;
  std::deque<WriteUnit> m_units;
  std::vector<std::function<void()>> m_writerTasks;
  bool m_stopping = false;
  bool m_retryReset = false;
  std::chrono::steady_clock::time_point m_stopBy;
  std::chrono::steady_clock::time_point m_nextTry;

  // Writing thread.
  CppSQLite3DB m_writerDb;
  unsigned m_writerGeneration = 0;
  int m_retryMs = kStoreRetryFirstMs;
  std::thread m_writer;
};

// The LIKE pattern matching every text that starts with `prefix`: '%', '_'
// and the escape byte '\' in the prefix match only themselves.
std::string LikePrefixPattern(const std::string& prefix);
