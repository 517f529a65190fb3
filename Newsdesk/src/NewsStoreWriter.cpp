// The message store's writing thread: every write, in the order it was
// handed over, on a connection of its own, so the pruning trigger's scans
// never hold the GUI thread. It waits on nothing but the file: it sends no
// message to a window and takes no lock a window holds while it waits.
#include <algorithm>
#include <optional>

#include "NewsLog.h"
#include "NewsLogLine.h"
#include "NewsStore.h"
#include "NewsStoreSql.h"

namespace {

using namespace newsdesk::store;
using newsdesk::kLogError;
using newsdesk::kLogStatus;
using newsdesk::NewsLog;

}  // namespace

void CNewsStore::WriterMain() {
  m_writerDb.SetBusyTimeout(m_busyTimeoutMs);
  m_writerGeneration = m_generation - 1;  // opens the file at the first write
  std::unique_lock queue(m_queueLock);
  for (;;) {
    RunWriterTasks(queue);
    const auto now = std::chrono::steady_clock::now();
    if (m_stopping && (m_units.empty() || now >= m_stopBy)) break;
    // A file locked at start is tried until it can be used, for the unread
    // messages the GUI thread waits to read.
    const bool work = !m_givenUp && (!m_units.empty() || !m_fileReady);
    if (!work) {
      if (m_stopping) break;
      m_wake.wait(queue);
      continue;
    }
    if (now < m_nextTry) {
      m_wake.wait_until(queue, m_stopping ? std::min(m_nextTry, m_stopBy) : m_nextTry);
      continue;
    }
    queue.unlock();
    if (WriterReady()) WriteFrontUnit();
    queue.lock();
  }
  queue.unlock();
  FinishWriting();
  m_writerDb.Close();
}

void CNewsStore::RunWriterTasks(std::unique_lock<std::mutex>& queue) {
  while (!m_writerTasks.empty()) {
    std::vector<std::function<void()>> tasks = std::move(m_writerTasks);
    m_writerTasks.clear();
    queue.unlock();
    for (const auto& task : tasks) task();
    queue.lock();
  }
}

bool CNewsStore::WriterReady() {
  if (m_givenUp) return false;
  // A new file (the old one set aside), or a read-only one that may take
  // writes now: only a new connection sees either.
  const bool moved = m_writerGeneration != m_generation;
  if (moved || !m_writerDb.IsOpen() || (m_writerDb.IsReadOnly() && !m_writerDb.InTransaction())) {
    m_writerGeneration = m_generation;
    try {
      m_writerDb.Open(m_path);
      // A long transaction keeps its changes in memory rather than spill
      // them into the file, which would lock readers out until its end.
      m_writerDb.Exec("pragma cache_spill = off");
    } catch (const CppSQLite3Exception& failure) {
      m_writerDb.Close();
      NoteTrouble("cannot open " + m_path + " to write", failure);
      RetryLater();
      return false;
    }
  }
  if (m_fileReady) return true;
  std::lock_guard file(m_fileLock);
  if (m_writerGeneration != m_generation) return false;  // moved meanwhile: open the new one first
  std::optional<CppSQLite3Exception> failure;
  switch (PrepareFile(m_writerDb, failure)) {
    case FileState::Ready:
      m_fileReady = true;
      NoteRecovered();
      return true;
    case FileState::Wait:
      NoteTrouble("cannot use " + m_path + " yet", *failure);
      RetryLater();
      return false;
    case FileState::Corrupt:
      ReplaceCorruptFile(m_writerDb, m_writerGeneration, *failure);
      return m_fileReady;
    case FileState::Failed:
      NewsLog(kLogError, "message store: cannot use " + m_path + ": " + failure->LogText() +
                             "; messages are not stored");
      m_givenUp = true;
      return false;
  }
  return false;
}

bool CNewsStore::StopDue() {
  std::lock_guard queue(m_queueLock);
  return m_stopping && std::chrono::steady_clock::now() >= m_stopBy;
}

void CNewsStore::WriteFrontUnit() {
  WriteUnit* unit = nullptr;
  {
    // Only this thread removes units, and the GUI thread only appends: the
    // front one stays where it is.
    std::lock_guard queue(m_queueLock);
    if (m_units.empty()) return;
    unit = &m_units.front();
  }
  try {
    if (!m_writerDb.InTransaction()) {
      m_writerDb.Exec("begin immediate");
      unit->done = unit->refused = 0;
      m_written = 0;
    }
    while (unit->done < unit->writes.size()) {
      // Set aside meanwhile: the unit goes into the new file whole.
      if (m_writerGeneration != m_generation) {
        RollBack(m_writerDb);
        return;
      }
      // At exit what is written stays; FinishWriting commits it.
      if (StopDue()) return;
      RunWrite(*unit, unit->writes[unit->done]);
      m_written = ++unit->done;
    }
    CommitFrontUnit(*unit);
  } catch (const CppSQLite3Exception& failure) {
    OnWriteFailure(failure, *unit);
  }
}

void CNewsStore::RunWrite(WriteUnit& unit, const StoreWrite& write) {
  try {
    m_writerDb.Exec(write.sql.c_str(), write.params);
  } catch (const CppSQLite3Exception& failure) {
    if (IsPassing(failure.ErrorCode()) || IsCorrupt(failure.ErrorCode())) throw;
    // Refused for good (an id already stored, a statement the file cannot
    // take): it is not tried again.
    if (unit.refused++ == 0) NewsLog(kLogError, "message store: refused: " + failure.LogText());
  }
}

void CNewsStore::CommitFrontUnit(WriteUnit& unit) {
  const std::size_t size = unit.writes.size(), refused = unit.refused;
  {
    std::lock_guard file(m_fileLock);
    if (m_writerGeneration != m_generation) {
      RollBack(m_writerDb);
      return;
    }
    m_writerDb.Exec("commit");
    m_written = 0;
    std::lock_guard queue(m_queueLock);
    m_units.pop_front();
  }
  if (refused > 1)
    NewsLog(kLogError, "message store: " + std::to_string(refused) + " of " + std::to_string(size) +
                           " statements refused in one transaction");
  NoteRecovered();
}

void CNewsStore::OnWriteFailure(const CppSQLite3Exception& failure, WriteUnit& unit) {
  const int code = failure.ErrorCode();
  if (IsCorrupt(code)) {
    // What was half written into the old file goes into the new one whole.
    std::lock_guard file(m_fileLock);
    ReplaceCorruptFile(m_writerDb, m_writerGeneration, failure);
    return;
  }
  // Another program's lock passes soon: the transaction stays open and goes
  // on where it stopped. Otherwise it starts again whole, later.
  if (code != SQLITE_BUSY && code != SQLITE_LOCKED) RollBack(m_writerDb);
  if (!IsPassing(code)) {
    // Not a failure of a statement (those are refused one by one): give the
    // unit up rather than try it for ever.
    NewsLog(kLogError, "message store: " + std::to_string(unit.writes.size()) +
                           " statements given up: " + failure.LogText());
    RollBack(m_writerDb);
    m_written = 0;
    std::lock_guard queue(m_queueLock);
    m_units.pop_front();
    return;
  }
  NoteTrouble("writing to " + m_path + " waits", failure);
  RetryLater();
}

void CNewsStore::RetryLater() {
  std::lock_guard queue(m_queueLock);
  if (std::exchange(m_retryReset, false)) m_retryMs = m_retryFirstMs;
  m_nextTry = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_retryMs);
  m_retryMs = std::min(m_retryMs * 2, kStoreRetryMostMs);
}

void CNewsStore::NoteRecovered() {
  std::size_t waiting = 0;
  {
    std::lock_guard queue(m_queueLock);
    m_retryReset = false;
    m_retryMs = m_retryFirstMs;
    for (const WriteUnit& unit : m_units) waiting += unit.writes.size();
  }
  if (!m_troubled.exchange(false)) return;
  NewsLog(kLogStatus, "message store: " + m_path + " takes writes again; " + std::to_string(waiting) +
                          " statements still wait");
}

void CNewsStore::FinishWriting() {
  std::lock_guard file(m_fileLock);
  std::lock_guard queue(m_queueLock);
  std::size_t kept = 0;
  // What the transaction under way has written is committed: those
  // messages are in the file at the next start.
  if (m_writerDb.InTransaction() && !m_units.empty()) {
    try {
      if (m_writerGeneration != m_generation) throw CppSQLite3Exception(SQLITE_ABORT, "the file was set aside");
      m_writerDb.Exec("commit");
      WriteUnit& front = m_units.front();
      kept = front.done - front.refused;
      front.writes.erase(front.writes.begin(), front.writes.begin() + static_cast<std::ptrdiff_t>(front.done));
    } catch (const CppSQLite3Exception& failure) {
      RollBack(m_writerDb);
      NewsLog(kLogError, "message store: the transaction under way could not be committed at exit: " +
                             failure.LogText());
    }
  }
  m_written = 0;
  std::size_t lost = 0, lostMessages = 0;
  for (const WriteUnit& unit : m_units) {
    lost += unit.writes.size();
    lostMessages += static_cast<std::size_t>(std::count_if(
        unit.writes.begin(), unit.writes.end(), [](const StoreWrite& write) { return write.kind == WriteKind::Insert; }));
  }
  if (kept > 0)
    NewsLog(kLogStatus, "message store: " + std::to_string(kept) + " statements written at exit are kept in " +
                            m_path);
  if (lost > 0)
    NewsLog(kLogError, "message store: " + std::to_string(lost) + " statements for " + m_path +
                           " could not be written before exit and are lost (" + std::to_string(lostMessages) +
                           " new messages among them)");
  m_units.clear();
}
