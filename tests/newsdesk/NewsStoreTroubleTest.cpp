// The message store when its file makes trouble, on real database files:
// another connection's exclusive lock (at start and during the session), a
// file that is really read-only (for root too), garbage bytes, a full file;
// one reply's messages written as one transaction on the writing thread, and
// the exit in the middle of one. Every event goes to the log writer the host
// gives (from either thread), none to standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CppSQLite3.h"
#include "NewsItem.h"
#include "NewsLog.h"
#include "NewsStore.h"
#include "PumpEvents.h"
#include "WorkFolder.h"

namespace {

using testing_support::PumpUntil;
using testing_support::WorkFolder;

std::unique_ptr<CNewsItem> Item(const std::string& id, int type = 9, const std::string& content = "c") {
  auto item = std::make_unique<CNewsItem>();
  item->SetId(id);
  item->type = type;
  item->SetTitle("title " + id);
  item->SetContent(content);
  item->SetClassPath("a/b/");
  item->SetOccrueTime("2026-12-17 09:00:00");
  return item;
}

// Another connection on the same file, as another copy of the program.
struct OtherConnection {
  explicit OtherConnection(const std::filesystem::path& file, int busyMs = 0) {
    db.SetBusyTimeout(busyMs);
    db.Open(file.string());
  }
  int Count(const std::string& where = "1") {
    return db.Query(("select count(*) from dbMsgRecord where " + where).c_str()).FieldInt(0);
  }
  // `count` rows in one transaction: `insert` takes the row's id, the prefix
  // and its number, as its one parameter.
  void InsertRows(const char* insert, const std::string& idPrefix, int count) {
    db.Exec("begin");
    for (int i = 0; i < count; ++i) db.Exec(insert, {idPrefix + std::to_string(i)});
    db.Exec("commit");
  }
  CppSQLite3DB db;
};

// While it lives, this thread no longer writes through file permissions even
// as root (CAP_DAC_OVERRIDE leaves its effective set), so a file without
// write permission is read-only to it as to any user.
class PermissionsBindThisThread {
 public:
  PermissionsBindThisThread() {
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, m_saved, sizeof reduced);
    reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    m_changed = ::syscall(SYS_capset, &m_header, reduced) == 0;
  }
  ~PermissionsBindThisThread() {
    if (m_changed) ::syscall(SYS_capset, &m_header, m_saved);
  }
  PermissionsBindThisThread(const PermissionsBindThisThread&) = delete;
  PermissionsBindThisThread& operator=(const PermissionsBindThisThread&) = delete;

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_changed = false;
};

bool Writable(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

class StoreTrouble : public ::testing::Test {
 protected:
  void SetUp() override {
    newsdesk::SetNewsLogWriter([this](int level, const std::string& text) {
      std::lock_guard guard(logLock);
      log.push_back({level, text});
    });
    testing::internal::CaptureStdout();
  }
  void TearDown() override {
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing goes to standard output";
    newsdesk::SetNewsLogWriter({});
  }
  std::filesystem::path File() const { return folder.path() / "news.db"; }
  std::unique_ptr<CNewsStore> OpenStore() {
    auto store = std::make_unique<CNewsStore>(File().string());
    store->SetUser("alice");
    store->SetRetryFirstMs(10);
    return store;
  }
  bool Logged(const std::string& part, int level = newsdesk::kLogError) const {
    std::lock_guard guard(logLock);
    for (const auto& line : log)
      if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
  }
  int LinesWith(const std::string& part) const {
    std::lock_guard guard(logLock);
    int count = 0;
    for (const auto& line : log) count += line.text.find(part) != std::string::npos;
    return count;
  }
  std::string LineWith(const std::string& part) const {
    std::lock_guard guard(logLock);
    for (const auto& line : log)
      if (line.text.find(part) != std::string::npos) return line.text;
    return {};
  }
  void ClearLog() {
    std::lock_guard guard(logLock);
    log.clear();
  }
  static bool Written(CNewsStore& store) {
    return PumpUntil([&] { return store.PendingWrites() == 0; });
  }

  struct Line {
    int level;
    std::string text;
  };
  mutable std::mutex logLock;
  std::vector<Line> log;
  WorkFolder folder;
};

TEST_F(StoreTrouble, LockDuringTheSessionPutsWritesOffInOrderAndTheyLandOnceItGoes) {
  auto store = OpenStore();
  OtherConnection other(File());
  other.db.Exec("begin exclusive");
  // Nothing waits out the lock: the insert and the mark-read behind it are
  // kept, and a load answers at once that it could not read.
  EXPECT_EQ(store->Insert(Item("m1").get()), 1);
  EXPECT_EQ(store->MarkRead("m1"), 1);
  EXPECT_EQ(store->Insert(Item("m2").get()), 1);
  EXPECT_EQ(store->PendingWrites(), 3u);
  EXPECT_EQ(store->LoadAll(""), 0);
  other.db.Exec("commit");
  ASSERT_TRUE(PumpUntil([&] { return store->PendingWrites() == 0; }));
  EXPECT_EQ(other.Count(), 2);
  EXPECT_EQ(other.Count("id = 'm1' and isRead = 1"), 1) << "marked read after it was written";
  // One line for the stretch of trouble, not one per try; one when it ended.
  EXPECT_EQ(LinesWith("SQLITE_BUSY"), 1);
  EXPECT_TRUE(Logged("takes writes again", newsdesk::kLogStatus));
}

TEST_F(StoreTrouble, FileLockedAtStartGivesItsUnreadMessagesOnceFree) {
  {
    auto store = OpenStore();
    store->Insert(Item("old1").get());
    store->Insert(Item("old2").get());
    store->Insert(Item("read", 10).get());
  }
  OtherConnection other(File());
  other.db.Exec("begin exclusive");
  auto store = OpenStore();
  ASSERT_TRUE(store->IsOpen()) << "a lock does not turn the store off";
  int lateAdded = -1;
  store->SetLateUnreadHandler([&](int added) { lateAdded = added; });
  CNewsManager queue;
  EXPECT_EQ(store->LoadUnread(&queue), 0);
  EXPECT_EQ(queue.GetCount(), 0);
  // A message of this session, queued by the interface and kept for writing.
  auto fresh = Item("new");
  EXPECT_EQ(store->Insert(fresh.get()), 1);
  queue.Add(fresh.release());
  other.db.Exec("commit");
  ASSERT_TRUE(PumpUntil([&] { return lateAdded >= 0 && store->PendingWrites() == 0; }));
  EXPECT_EQ(lateAdded, 2);
  ASSERT_EQ(queue.GetCount(), 3) << "no message twice";
  EXPECT_EQ(queue.GetAt(1)->GetId(), "old1");
  EXPECT_EQ(other.Count(), 4);
  EXPECT_TRUE(Logged("SQLITE_BUSY"));
}

TEST_F(StoreTrouble, ReadOnlyFileShowsItsUnreadMessagesAndKeepsNewOnesUntilItTakesWrites) {
  {
    auto store = OpenStore();
    store->Insert(Item("u1").get());
    store->Insert(Item("u2").get());
  }
  ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
  PermissionsBindThisThread asAnyUser;
  ASSERT_FALSE(Writable(File())) << "the file must really be read-only to this thread";
  auto store = OpenStore();
  ASSERT_TRUE(store->IsOpen());
  CNewsManager queue;
  ASSERT_EQ(store->LoadUnread(&queue), 1);
  EXPECT_EQ(queue.GetCount(), 2);
  EXPECT_TRUE(Logged("read-only"));
  EXPECT_EQ(store->Insert(Item("new").get()), 1);
  EXPECT_EQ(store->PendingWrites(), 1u);
  // Listed with the others while it waits.
  ASSERT_EQ(store->LoadAll(""), 1);
  EXPECT_EQ(store->RecordManager().GetCount(), 3);
  // Writable again: the next try writes it.
  ASSERT_EQ(::chmod(File().c_str(), 0644), 0);
  ASSERT_TRUE(PumpUntil([&] { return store->PendingWrites() == 0; }));
  OtherConnection other(File());
  EXPECT_EQ(other.Count("id = 'new'"), 1);
}

struct GarbageCase {
  const char* label;
  std::string bytes;
};

TEST_F(StoreTrouble, UnreadableFileIsMovedAsideUnderANameThatSaysSoAndANewOneMade) {
  // A real store whose table pages were overwritten.
  std::string damaged;
  {
    auto store = OpenStore();
    store->BeginBatch();
    for (int i = 0; i < 300; ++i) store->Insert(Item("r" + std::to_string(i), 9, std::string(200, 'c')).get());
    store->EndBatch();
    ASSERT_TRUE(PumpUntil([&] { return store->PendingWrites() == 0; }));
  }
  damaged = testing_support::ReadFileBytes(File());
  ASSERT_GT(damaged.size(), 8192u);
  std::memset(damaged.data() + 4096, 0x5a, damaged.size() - 4096);
  const GarbageCase cases[] = {
      {"header garbage", "SQLite format 3" + std::string(4096, '\x5a')},
      {"text", std::string(3000, 'x')},
      {"garbage over the table's pages", damaged},
  };
  for (const GarbageCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(folder.path() / "set");
    std::filesystem::create_directory(folder.path() / "set");
    const auto file = folder.path() / "set" / "FVGroup.db";
    testing_support::WriteFileBytes(file, c.bytes);
    ClearLog();
    CNewsStore store(file.string());
    store.SetUser("alice");
    ASSERT_TRUE(store.IsOpen());
    EXPECT_EQ(store.Insert(Item("after").get()), 1);
    EXPECT_TRUE(Written(store));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "set"))
      if (entry.path().filename().string().rfind("FVGroup.db.corrupt-", 0) == 0) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    // "FVGroup.db.corrupt-YYYYMMDD-HHMMSS": what it is and when it was found.
    EXPECT_EQ(aside[0].filename().string().size(), std::string("FVGroup.db.corrupt-20261217-213005").size());
    EXPECT_EQ(testing_support::ReadFileBytes(aside[0]), c.bytes) << "kept as it was";
    EXPECT_TRUE(Logged("moved aside as " + aside[0].string()));
    // SQLite's own name and text for what it found.
    if (c.bytes[0] == 'x') {
      EXPECT_TRUE(Logged("(SQLITE_NOTADB[26]: file is not a database)")) << LineWith("moved aside");
    }
    OtherConnection other(file);
    EXPECT_EQ(other.Count(), 1);
  }
}

TEST_F(StoreTrouble, FullFileKeepsTheWriteAndWritesItOnceThereIsRoom) {
  auto store = OpenStore();
  store->Insert(Item("small").get());
  ASSERT_TRUE(Written(*store));
  // SQLite's own limit on the writing connection stands for a full disk: no
  // page more than now.
  const int pages = store->Connection().Query("pragma page_count").FieldInt(0);
  store->RunOnWriter([&](CppSQLite3DB& db) { db.Exec(("pragma max_page_count = " + std::to_string(pages)).c_str()); });
  EXPECT_EQ(store->Insert(Item("big", 9, std::string(64 * 1024, 'b')).get()), 1);
  EXPECT_EQ(store->PendingWrites(), 1u);
  EXPECT_TRUE(PumpUntil([&] { return Logged("SQLITE_FULL"); }));
  EXPECT_EQ(store->PendingWrites(), 1u);
  store->RunOnWriter([](CppSQLite3DB& db) { db.Exec("pragma max_page_count = 1000000"); });
  ASSERT_TRUE(PumpUntil([&] { return store->PendingWrites() == 0; }));
  OtherConnection other(File());
  EXPECT_EQ(other.Count("id = 'big' and length(content) = 65536"), 1);
}

TEST_F(StoreTrouble, OneRepliesMessagesGoInAsOneTransactionOnTheWritingThread) {
  auto store = OpenStore();
  {
    // Rows the pruning must remove once the count passes 500.
    OtherConnection other(File());
    other.InsertRows("insert into dbMsgRecord (id, user, type, occrueTime, isRead) values "
                     "(?, 'bob', 1, datetime('now','localtime','-40 days'), 0)",
                     "old", 20);
  }
  constexpr int kMessages = 1500;
  store->BeginBatch();
  for (int i = 0; i < kMessages; ++i) {
    auto item = Item("n" + std::to_string(i));
    item->SetOccrueTime("2999-01-01 00:00:00");
    store->Insert(item.get());
  }
  EXPECT_EQ(store->Insert(Item("n7").get()), 1) << "a duplicate in the reply is refused when its turn comes";
  store->EndBatch();
  // The GUI thread got control back before the reply was all in.
  ASSERT_GT(store->PendingWrites(), 0u);
  OtherConnection other(File());
  EXPECT_EQ(other.Count("id like 'n%'"), 0) << "nothing of the reply is in the file half written";
  ASSERT_EQ(store->LoadAll(""), 1);
  // The list shows the waiting ones too (the duplicate until its turn
  // refuses it).
  EXPECT_EQ(store->RecordManager().GetCount(), kMessages + 1);
  ASSERT_TRUE(PumpUntil([&] { return store->PendingWrites() == 0; }, 120000));
  EXPECT_EQ(other.Count("id like 'n%'"), kMessages);
  EXPECT_EQ(other.Count("id like 'old%'"), 0) << "the trigger pruned as each row went in";
  EXPECT_TRUE(Logged("SQLITE_CONSTRAINT"));
}

// Quitting while a long reply is being written: what the writing thread has
// written is committed and there at the next start, the rest is counted in
// the log, and the two make the whole reply.
TEST_F(StoreTrouble, ExitInTheMiddleOfALongReplyKeepsWhatIsWrittenAndCountsTheRest) {
  OpenStore().reset();
  {
    // Ten thousand stored messages make every insert's pruning scan long.
    OtherConnection other(File());
    const std::string trigger =
        other.db.Query("select sql from sqlite_master where name = 'delete_Msg_Outmoded'").FieldText(0);
    other.db.Exec("drop trigger delete_Msg_Outmoded");
    other.InsertRows("insert into dbMsgRecord (id, user, type, class, occrueTime, isRead) values "
                     "(?, 'alice', 10, 'old/', datetime('now','localtime'), 1)",
                     "s", 10000);
    other.db.Exec(trigger.c_str());
  }
  auto store = OpenStore();
  constexpr int kReply = 3000;
  store->BeginBatch();
  for (int i = 0; i < kReply; ++i) {
    auto item = Item("r" + std::to_string(i));
    item->SetOccrueTime("2999-01-01 00:00:00");  // never pruned
    store->Insert(item.get());
  }
  store->EndBatch();
  ASSERT_TRUE(PumpUntil([&] { return store->WrittenUncommitted() >= 5; }));
  store.reset();

  OtherConnection other(File());
  const int kept = other.Count("id like 'r%'");
  EXPECT_GE(kept, 5);
  EXPECT_LT(kept, kReply);
  EXPECT_TRUE(Logged(std::to_string(kept) + " statements written at exit are kept", newsdesk::kLogStatus));
  const std::string lost = std::to_string(kReply - kept);
  EXPECT_TRUE(Logged(lost + " statements for " + File().string() + " could not be written before exit and are lost (" +
                     lost + " new messages among them)"))
      << LineWith("lost");
  // The next start shows them as unread messages.
  auto again = OpenStore();
  CNewsManager queue;
  ASSERT_EQ(again->LoadUnread(&queue), 1);
  EXPECT_EQ(queue.GetCount(), kept);
}

TEST_F(StoreTrouble, WritesStillWaitingAtExitAreNamedInTheLog) {
  auto store = OpenStore();
  OtherConnection other(File());
  other.db.Exec("begin exclusive");
  store->Insert(Item("late").get());
  store.reset();
  other.db.Exec("commit");
  EXPECT_TRUE(Logged("1 statements for"));
  EXPECT_TRUE(Logged("lost"));
  EXPECT_EQ(other.Count(), 0);
}

}  // namespace
