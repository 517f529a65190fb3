// The message store on real database files: schema, pruning, loads by account
// and class prefix, hostile texts, and files that cannot be used.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "CppSQLite3.h"
#include "NewsItem.h"
#include "NewsStore.h"
#include "PumpEvents.h"
#include "WorkFolder.h"

namespace {

using testing_support::WorkFolder;

// The writing thread has committed everything handed to it.
bool Written(CNewsStore& store) {
  // Needs the event loop to turn, and answers false if the count has not reached 0 by the time
  // PumpUntil gives up.
  return testing_support::PumpUntil([&] { return store.PendingWrites() == 0; });
}

// Leaves `user` unset, as the store enters the account given to SetUser(). Type 10 makes a row
// that counts as read from the start; the other types used here make unread ones.
std::unique_ptr<CNewsItem> Item(const std::string& id, int type, const std::string& classPath,
                                const std::string& time = "2026-12-17 09:00:00") {
  auto item = std::make_unique<CNewsItem>();
  item->SetId(id);
  item->type = type;
  item->SetTitle("title " + id);
  item->SetContent("content " + id);
  item->SetClassPath(classPath);
  item->SetOccrueTime(time);
  return item;
}

// Opens a connection of its own and so sees committed rows only. After an insert or a delete, call
// Written() first. `where` goes into the statement as it is; the default "1" holds for every row.
int CountRows(const std::filesystem::path& file, const std::string& where = "1") {
  CppSQLite3DB db;
  db.Open(file.string());
  return db.Query(("select count(*) from dbMsgRecord where " + where).c_str()).FieldInt(0);
}

class NewsStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder.path() / "news.db"; }
  // Each call opens the same file, so a test can close one store and look at what the next one
  // finds.
  std::unique_ptr<CNewsStore> OpenStore(const std::string& user = "alice") {
    auto store = std::make_unique<CNewsStore>(File().string());
    store->SetUser(user);
    return store;
  }
  WorkFolder folder;
};

TEST_F(NewsStoreTest, FirstStartCreatesTableAndTriggerAndLaterStartsStillWork) {
  // Opened and destroyed at once: whatever is found below must have been created by opening alone,
  // without a message.
  OpenStore().reset();
  CppSQLite3DB db;
  db.Open(File().string());
  EXPECT_EQ(db.Query("select count(*) from sqlite_master where type='table' and name='dbMsgRecord'").FieldInt(0), 1);
  EXPECT_EQ(db.Query("select count(*) from sqlite_master where type='trigger' and name='delete_Msg_Outmoded'")
                .FieldInt(0),
            1);
  db.Close();
  // The table and the trigger exist by now, and creating them again must not make the opening
  // fail.
  auto again = OpenStore();
  ASSERT_TRUE(again->IsOpen());
  EXPECT_EQ(again->Insert(Item("1", 9, "a/").get()), 1);
}

TEST_F(NewsStoreTest, WindowsStylePathBecomesAFileInTheFolder) {
  std::filesystem::create_directory(folder.path() / "userdata");
  // A relative path with backslashes, which are ordinary characters in a POSIX file name. It ends
  // up below the test folder only while that is the working directory.
  CNewsStore store(".\\userdata\\FVGroup.db");
  EXPECT_TRUE(store.IsOpen());
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "userdata" / "FVGroup.db"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / ".\\userdata\\FVGroup.db"));
}

TEST_F(NewsStoreTest, TypeDecidesTheReadFlagAndOnlyUnreadLoadsIntoTheQueue) {
  auto store = OpenStore();
  // Type 10 is stored as read and type 9 as unread, so only the second row comes back.
  EXPECT_EQ(store->Insert(Item("read", 10, "a/").get()), 1);
  EXPECT_EQ(store->Insert(Item("unread", 9, "a/").get()), 1);
  CNewsManager queue;
  EXPECT_EQ(store->LoadUnread(&queue), 1);
  ASSERT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(queue.GetAt(0)->GetId(), "unread");
  EXPECT_EQ(queue.GetAt(0)->user, "alice");
  EXPECT_EQ(queue.GetAt(0)->type, 9);
  // The queue is not emptied by a second load.
  EXPECT_EQ(store->LoadUnread(&queue), 1);
  EXPECT_EQ(queue.GetCount(), 2);
}

TEST_F(NewsStoreTest, HostileAndCodePage936TextsRoundTrip) {
  // A quote, a double quote and an SQL comment in the account name, which takes part in every load
  // as well as in the insert.
  auto store = OpenStore("o'brien\"; --");
  auto item = Item("x'1", 1, "\xcf\xb5\xcd\xb3/'; drop table dbMsgRecord; --/");
  item->SetTitle("it's \"quoted\" \xb2\xe2\xca\xd4 %s %n");
  // One MiB of text ending in two bytes that are not valid UTF-8; they must come back byte for
  // byte.
  item->SetContent(std::string(1 << 20, 'c') + "\xff\x80");
  item->SetUrl("http://h/?a='1'&b=\"2\"");
  ASSERT_EQ(store->Insert(item.get()), 1);
  ASSERT_EQ(store->LoadAll(""), 1);
  ASSERT_EQ(store->RecordManager().GetCount(), 1);
  const CNewsItem* back = store->RecordManager().GetAt(0);
  EXPECT_EQ(back->GetId(), item->GetId());
  EXPECT_EQ(back->user, "o'brien\"; --");
  EXPECT_EQ(back->GetTitle(), item->GetTitle());
  EXPECT_EQ(back->GetContent(), item->GetContent());
  EXPECT_EQ(back->GetUrl(), item->GetUrl());
  EXPECT_EQ(back->GetClassPath(), item->GetClassPath());
  EXPECT_EQ(back->isRead, 0);
}

TEST_F(NewsStoreTest, InsertionNumber501PrunesOldRowsOfEveryAccount) {
  auto store = OpenStore();
  CppSQLite3DB db;
  db.Open(File().string());
  db.Exec("begin");
  // 500 rows: old read-type rows, very old rows, and fresh ones.
  for (int i = 0; i < 500; ++i) {
    // Rows 0 to 99 are 10 days old, 100 to 149 are 40 days old and the remaining 350 are one day
    // old. Only 0 to 49 have the read type 10; 50 to 99 have the same age but type 9 and must
    // stay.
    const char* age = i < 100 ? "-10 days" : i < 150 ? "-40 days" : "-1 days";
    const int type = i < 50 ? 10 : i < 100 ? 9 : 1;
    db.Exec("insert into dbMsgRecord (id, user, type, class, occrueTime, isRead) values "
            "(?, ?, ?, 'a/', datetime('now','localtime',?), 0)",
            {std::to_string(i), std::string(i % 2 ? "bob" : "alice"), type, std::string(age)});
  }
  db.Exec("commit");
  db.Close();
  // Nothing is pruned up to and including row 500, although 100 rows are old enough by then.
  EXPECT_EQ(CountRows(File()), 500);
  ASSERT_EQ(store->Insert(Item("new", 1, "a/", "2000-01-01 00:00:00").get()), 1);
  ASSERT_TRUE(Written(*store));
  // Gone: 50 read-type rows older than 7 days, 50 rows older than 30 days,
  // and the new row itself, which is older than 30 days.
  EXPECT_EQ(CountRows(File()), 400);
  EXPECT_EQ(CountRows(File(), "id = 'new'"), 0);
  // A time SQLite cannot read never ages out.
  ASSERT_EQ(store->Insert(Item("undated", 10, "a/", "yesterday").get()), 1);
  ASSERT_TRUE(Written(*store));
  EXPECT_EQ(CountRows(File(), "id = 'undated'"), 1);
}

// `matching` must be found by `prefix` and `other` must not, though each pair differs in little
// more than one character.
struct PrefixCase {
  const char* prefix;
  const char* matching;
  const char* other;
};

TEST_F(NewsStoreTest, ClassPrefixMatchesItselfWithWildcardBytesTakenLiterally) {
  const PrefixCase cases[] = {
      {"aaa/", "AAA/x/", "aaab/"},          // LIKE folds ASCII case only
      {"a_b/", "a_b/c/", "axb/c/"},         // "_" is no wildcard
      {"50%/", "50%/off/", "500/off/"},     // "%" is no wildcard
      {"x\\y/", "x\\y/z/", "x\\\\y/"},      // the escape byte itself
      {"\xb2\xe2/", "\xb2\xe2/\xca\xd4/", "\xb2\xe3/"},
  };
  auto store = OpenStore();
  int id = 0;
  // Rows of earlier cases stay in the table, so a count of 1 also shows that a prefix does not
  // pick up any of those.
  for (const PrefixCase& c : cases) {
    SCOPED_TRACE(c.prefix);
    ASSERT_EQ(store->Insert(Item(std::to_string(++id), 9, c.matching).get()), 1);
    ASSERT_EQ(store->Insert(Item(std::to_string(++id), 9, c.other).get()), 1);
    ASSERT_EQ(store->LoadAll(c.prefix), 1);
    ASSERT_EQ(store->RecordManager().GetCount(), 1);
    EXPECT_EQ(store->RecordManager().GetAt(0)->GetClassPath(), c.matching);
  }
}

TEST_F(NewsStoreTest, DeleteReadRemovesOnlyTheAccountsReadRowsOfTheBranch) {
  auto store = OpenStore();
  store->Insert(Item("read-a_b", 10, "a_b/").get());
  store->Insert(Item("read-axb", 10, "axb/").get());
  store->Insert(Item("unread-a_b", 9, "a_b/").get());
  store->SetUser("bob");
  store->Insert(Item("bob-read-a_b", 10, "a_b/").get());
  store->SetUser("alice");
  ASSERT_EQ(store->LoadAll(""), 1);
  // Bob's row is left out although its class and type match.
  ASSERT_EQ(store->RecordManager().GetCount(), 3);
  // "_" is taken literally, so "axb/" is not touched. On success the loaded list is emptied, and
  // the caller has to load again.
  EXPECT_EQ(store->DeleteRead("a_b/"), 1);
  EXPECT_EQ(store->RecordManager().GetCount(), 0);
  // Listed as gone at once, before the writing thread has deleted them.
  ASSERT_EQ(store->LoadAll(""), 1);
  // The read "axb/" row and the unread "a_b/" row.
  EXPECT_EQ(store->RecordManager().GetCount(), 2);
  ASSERT_TRUE(Written(*store));
  EXPECT_EQ(CountRows(File(), "id = 'read-a_b'"), 0);
  EXPECT_EQ(CountRows(File()), 3);
  // An empty prefix covers all classes but is still limited to the account and to read rows.
  EXPECT_EQ(store->DeleteRead(""), 1);
  ASSERT_TRUE(Written(*store));
  EXPECT_EQ(CountRows(File()), 2);  // alice's unread row and bob's row stay
}

TEST_F(NewsStoreTest, MarkReadAndDuplicateIds) {
  auto store = OpenStore();
  ASSERT_EQ(store->Insert(Item("m", 9, "a/").get()), 1);
  // The first insert may still be waiting for the writing thread, so the duplicate has to be found
  // among the pending rows too.
  EXPECT_EQ(store->Insert(Item("m", 9, "a/").get()), 0);
  // An unknown id is no failure: the answer tells that the store could take the request, not that
  // a row changed.
  EXPECT_EQ(store->MarkRead("no such id"), 1);
  EXPECT_EQ(store->MarkRead("m"), 1);
  CNewsManager queue;
  store->LoadUnread(&queue);
  EXPECT_EQ(queue.GetCount(), 0);
  // The same once all of it is in the file.
  ASSERT_TRUE(Written(*store));
  EXPECT_EQ(store->Insert(Item("m", 9, "a/").get()), 0);
  store->LoadUnread(&queue);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_EQ(CountRows(File(), "id = 'm' and isRead = 1"), 1);
}

TEST_F(NewsStoreTest, NullColumnsLoadAsEmptyTextsAndTypeZero) {
  OpenStore().reset();
  CppSQLite3DB db;
  db.Open(File().string());
  // Columns not named stay NULL. The account and isRead are given because the load selects by
  // them.
  db.Exec("insert into dbMsgRecord (id, user, isRead) values ('n', 'alice', 0)");
  db.Close();
  auto store = OpenStore();
  CNewsManager queue;
  ASSERT_EQ(store->LoadUnread(&queue), 1);
  ASSERT_EQ(queue.GetCount(), 1);
  EXPECT_EQ(queue.GetAt(0)->type, 0);
  EXPECT_EQ(queue.GetAt(0)->GetTitle(), "");
  EXPECT_EQ(queue.GetAt(0)->GetClassPath(), "");
  ASSERT_EQ(store->LoadAll(""), 1);
  EXPECT_EQ(store->RecordManager().GetAt(0)->isRead, 0);
}

TEST_F(NewsStoreTest, TenThousandMessagesLoad) {
  auto store = OpenStore();
  CppSQLite3DB db;
  db.Open(File().string());
  // The pruning trigger scans the table once per row; it is left out while
  // the rows go in and put back as it was.
  const std::string trigger =
      db.Query("select sql from sqlite_master where name = 'delete_Msg_Outmoded'").FieldText(0);
  db.Exec("drop trigger delete_Msg_Outmoded");
  db.Exec("begin");
  // Leaves occrueTime NULL, and the count below shows that the insert that follows, made with the
  // trigger back in place, prunes none of these rows.
  for (int i = 0; i < 10000; ++i)
    db.Exec("insert into dbMsgRecord (id, user, type, class, isRead) values (?, 'alice', 1, 'a/', 0)",
            {std::to_string(i)});
  db.Exec("commit");
  db.Exec(trigger.c_str());
  db.Close();
  ASSERT_EQ(store->Insert(Item("one more", 1, "a/").get()), 1);
  CNewsManager queue;
  ASSERT_EQ(store->LoadUnread(&queue), 1);
  // The 10000 rows and the one just inserted, which need not be in the file yet to be loaded.
  EXPECT_EQ(queue.GetCount(), 10001);
  // Rows load in the order they were inserted, with index 9999 for the last of the bulk and the
  // new one after it.
  EXPECT_EQ(queue.GetAt(9999)->GetId(), "9999");
}

TEST_F(NewsStoreTest, FailedLoadKeepsTheOldList) {
  auto store = OpenStore();
  store->Insert(Item("1", 9, "a/").get());
  // The row must be in the file before the table is dropped, or the writing thread would come upon
  // a missing table.
  ASSERT_TRUE(Written(*store));
  ASSERT_EQ(store->LoadAll(""), 1);
  CppSQLite3DB db;
  db.Open(File().string());
  db.Exec("drop table dbMsgRecord");
  db.Close();
  EXPECT_EQ(store->LoadAll(""), 0);
  EXPECT_EQ(store->RecordManager().GetCount(), 1);
  // A successful DeleteRead() empties the list; a failed one must leave it as it was.
  EXPECT_EQ(store->DeleteRead(""), 0);
  EXPECT_EQ(store->RecordManager().GetCount(), 1);
}

// A store that did not open still takes every call: SetUser() does nothing harmful and the rest
// answer 0. Callers can therefore go on without testing IsOpen() first.
void ExpectUnusable(CNewsStore& store) {
  EXPECT_FALSE(store.IsOpen());
  store.SetUser("alice");
  CNewsManager queue;
  EXPECT_EQ(store.Insert(Item("1", 9, "a/").get()), 0);
  EXPECT_EQ(store.LoadUnread(&queue), 0);
  EXPECT_EQ(store.LoadAll(""), 0);
  EXPECT_EQ(store.DeleteRead(""), 0);
  EXPECT_EQ(store.MarkRead("1"), 0);
}

TEST_F(NewsStoreTest, FilesThatCannotBeOpenedLeaveTheStoreUnopened) {
  {
    // Missing parent folders are not created.
    CNewsStore missingFolder((folder.path() / "no" / "such" / "news.db").string());
    ExpectUnusable(missingFolder);
  }
  {
    std::filesystem::create_directory(folder.path() / "folder.db");
    CNewsStore directory((folder.path() / "folder.db").string());
    ExpectUnusable(directory);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "folder.db"));
  }
}

// Another process holding an exclusive lock for `ms`; the holder has the lock
// once Started() answers true.
class LockHolder {
 public:
  // Runs the helper program through the shell. The file name is set in single quotes and so must
  // not contain one itself.
  LockHolder(const std::filesystem::path& file, int ms) {
    const std::string command = std::string(NEWSDESK_DB_HOLDER) + " '" + file.string() + "' " + std::to_string(ms);
    m_pipe = ::popen(command.c_str(), "r");
  }
  ~LockHolder() {
    // pclose() waits for the helper to end, so once the holder is destroyed the lock is gone too.
    if (m_pipe) ::pclose(m_pipe);
  }
  bool Started() {
    char line[32] = {};
    // fgets() blocks until the helper reports, which makes sure the lock is really held before the
    // test goes on. A failed start or any other line gives false.
    return m_pipe && std::fgets(line, sizeof line, m_pipe) && std::string(line) == "locked\n";
  }

 private:
  FILE* m_pipe = nullptr;
};

TEST_F(NewsStoreTest, ShortLockOfAnotherProcessIsWaitedForAndNothingIsLost) {
  auto store = OpenStore();
  {
    LockHolder holder(File(), 500);
    ASSERT_TRUE(holder.Started());
    // Taken while the other process still has the file locked; the store must keep the message
    // until it can be written.
    EXPECT_EQ(store->Insert(Item("waited", 9, "a/").get()), 1);
  }
  CNewsManager queue;
  ASSERT_EQ(store->LoadUnread(&queue), 1);
  EXPECT_EQ(queue.GetCount(), 1);
}

}  // namespace
