// The SQLite layer: error names and texts, queries on a real file, parameters.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "CppSQLite3.h"
#include "WorkFolder.h"

namespace {

struct CodeName {
  int code;
  const char* name;
};

TEST(SQLiteLayer, ErrorCodesHaveTheirNames) {
  // Code 26 has no name in this function, although LogText names it SQLITE_NOTADB; 1000 is the
  // layer's own code, not one of SQLite's.
  const CodeName table[] = {{0, "SQLITE_OK"},    {1, "SQLITE_ERROR"},   {5, "SQLITE_BUSY"},
                            {25, "SQLITE_RANGE"}, {26, "UNKNOWN_ERROR"}, {-1, "UNKNOWN_ERROR"},
                            {100, "SQLITE_ROW"},  {101, "SQLITE_DONE"},  {1000, "CPPSQLITE_ERROR"}};
  for (const CodeName& row : table) EXPECT_STREQ(CppSQLite3Exception::ErrorCodeAsString(row.code), row.name);
}

TEST(SQLiteLayer, MessageIsNameCodeAndDetailAndCopiesAreIndependent) {
  // Held on the heap so that it can be destroyed before the copy is read; a copy that shared its
  // text would then point at freed memory.
  auto original = std::make_unique<CppSQLite3Exception>(1000, "Database not open");
  const CppSQLite3Exception copy(*original);
  original.reset();
  EXPECT_STREQ(copy.ErrorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
  EXPECT_EQ(copy.ErrorCode(), 1000);
  // A null detail leaves the part after the colon empty.
  EXPECT_STREQ(CppSQLite3Exception(26, nullptr).ErrorMessage(), "UNKNOWN_ERROR[26]: ");
}

TEST(SQLiteLayer, ClosedConnectionRefusesStatements) {
  CppSQLite3DB db;
  try {
    db.Query("select 1");
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& failure) {
    EXPECT_STREQ(failure.ErrorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
  }
  // The form with parameters makes the same check as Query.
  EXPECT_THROW(db.Exec("select 1", {}), CppSQLite3Exception);
}

// Every test starts with a new database holding one empty table. Its ten columns make 0 to 9 the
// valid field indexes.
class SQLiteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open((folder.path() / "layer.db").string());
    db.Exec("create table t (a text, b integer, c text, d text, e text, f text, g text, h text, i text, j text)");
  }
  // Declared before the connection, so it is destroyed after it and the database is closed while
  // its folder object still exists.
  testing_support::WorkFolder folder;
  CppSQLite3DB db;
};

TEST_F(SQLiteFile, QueryWithoutRowsIsAtEndAtOnce) {
  // Query already takes the first step, so AtEnd is meaningful without a call to Next. The column
  // count comes from the statement and needs no row.
  CppSQLite3Query query = db.Query("select * from t where a = ?", {std::string("none")});
  EXPECT_TRUE(query.AtEnd());
  EXPECT_EQ(query.NumFields(), 10);
}

TEST_F(SQLiteFile, FieldIndexOutsideTheRowThrows) {
  db.Exec("insert into t (a, b) values (?, ?)", {std::string("x"), 1});
  CppSQLite3Query query = db.Query("select * from t");
  // 10 is the first index past the last column, -1 the nearest below the first.
  for (const int index : {10, -1}) {
    try {
      query.FieldText(index);
      FAIL() << index;
    } catch (const CppSQLite3Exception& failure) {
      EXPECT_EQ(failure.ErrorCode(), 1000);
      EXPECT_STREQ(failure.ErrorMessage(), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    }
  }
}

TEST_F(SQLiteFile, NullFieldsReadAsEmptyTextAndTheGivenInteger) {
  db.Exec("insert into t (a) values (null)");
  CppSQLite3Query query = db.Query("select a, b from t");
  ASSERT_FALSE(query.AtEnd());
  EXPECT_STREQ(query.FieldText(0), "");
  EXPECT_EQ(query.FieldType(1), SQLITE_NULL);
  // The second argument is what a NULL field reads as; FieldType is how a caller tells it from a
  // stored 7.
  EXPECT_EQ(query.FieldInt(1, 7), 7);
}

TEST_F(SQLiteFile, MovedQueryHasNoStatementLeft) {
  db.Exec("insert into t (a) values ('x')");
  CppSQLite3Query first = db.Query("select a from t");
  // The statement and its current row pass to the new object; the old one throws on use instead of
  // reporting an end.
  CppSQLite3Query second = std::move(first);
  EXPECT_FALSE(second.AtEnd());
  EXPECT_STREQ(second.FieldText(0), "x");
  try {
    (void)first.AtEnd();  // NOLINT(bugprone-use-after-move): the point of the test
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& failure) {
    EXPECT_STREQ(failure.ErrorMessage(), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
  }
}

TEST_F(SQLiteFile, StatementThatDoesNotCompileThrowsSqliteCodeWithEmptyDetail) {
  try {
    db.Query("selec nothing");
    FAIL() << "no exception";
  } catch (const CppSQLite3Exception& failure) {
    EXPECT_EQ(failure.ErrorCode(), 1);
    // ErrorMessage leaves the detail empty for a statement that does not compile, while LogText
    // carries SQLite's explanation, so the two differ on purpose.
    EXPECT_STREQ(failure.ErrorMessage(), "SQLITE_ERROR[1]: ");
    // The log still hears what SQLite said.
    EXPECT_EQ(failure.LogText(), "SQLITE_ERROR[1]: near \"selec\": syntax error");
  }
  EXPECT_THROW(db.Check("select * from nosuch"), CppSQLite3Exception);
  // The parameter has no value here: Check accepts a statement that compiles, and the missing
  // table above fails because SQLite resolves names while compiling.
  EXPECT_NO_THROW(db.Check("delete from t where a = ?"));
}

struct LogTextCase {
  int code;
  const char* detail;
  const char* logText;
};

// The log's text names every code as SQLite does and says what it means when
// nothing more was said; the layer's own errors keep their detail.
TEST(SQLiteLayer, LogTextHasSqlitesOwnNameAndText) {
  // 266 is an extended code: its low byte, 266 - 256 = 10, is SQLITE_IOERR. The name comes from
  // that primary code, while the number in brackets stays the full 266.
  const LogTextCase cases[] = {
      {26, nullptr, "SQLITE_NOTADB[26]: file is not a database"},
      {5, nullptr, "SQLITE_BUSY[5]: database is locked"},
      {266, nullptr, "SQLITE_IOERR[266]: disk I/O error"},  // SQLITE_IOERR_READ
      {19, "UNIQUE constraint failed: dbMsgRecord.id", "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: dbMsgRecord.id"},
      {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
      {-1, nullptr, "UNKNOWN_ERROR[-1]: unknown error"},
  };
  for (const LogTextCase& c : cases) {
    const CppSQLite3Exception failure(c.code, c.detail);
    // Read from a copy, so the log text has to survive copying too.
    EXPECT_EQ(CppSQLite3Exception(failure).LogText(), c.logText) << c.code;
  }
}

TEST_F(SQLiteFile, ParametersCarryQuotesNulBytesAndCodePage936Unchanged) {
  // The text with a NUL byte needs its length given, since building it from the literal alone
  // would stop after "a".
  const std::string hostile[] = {"it's", "\"; drop table t; --", std::string("a\0b", 3), "\xb2\xe2\xca\xd4",
                                 "\xff\xfe\x81"};
  for (const std::string& text : hostile) db.Exec("insert into t (a) values (?)", {text});
  CppSQLite3Query query = db.Query("select count(*) from t where a = ?", {hostile[1]});
  // One match shows that the text with SQL in it was stored as a value and that the table is still
  // there.
  EXPECT_EQ(query.FieldInt(0), 1);
  int found = 0;
  for (const std::string& text : hostile) {
    // SQLite's length of a text stops at the first NUL and counts characters; the cast to blob
    // counts bytes, so "a\0b" gives 3 and not 1.
    CppSQLite3Query row = db.Query("select length(cast(a as blob)) from t where a = ?", {text});
    if (!row.AtEnd() && row.FieldInt(0) == static_cast<int>(text.size())) ++found;
  }
  EXPECT_EQ(found, 5);
}

TEST_F(SQLiteFile, ExecReportsRowsChanged) {
  db.Exec("insert into t (a) values ('1'), ('2'), ('3')");
  // Rows '1' and '3' match, '2' is left out: two changed.
  EXPECT_EQ(db.Exec("update t set b = ? where a <> ?", {5, std::string("2")}), 2);
}

TEST_F(SQLiteFile, NextAfterTheEndAnswersNoRowWithoutRunningTheStatementAgain) {
  // The insert runs inside Query. Stepping a finished SQLite statement again would restart it, so
  // Next at the end must not step, or the count below would be 3.
  CppSQLite3Query insert = db.Query("insert into t (a) values ('once')");
  EXPECT_TRUE(insert.AtEnd());
  insert.Next();
  insert.Next();
  EXPECT_TRUE(insert.AtEnd());
  EXPECT_EQ(db.Query("select count(*) from t").FieldInt(0), 1);
  CppSQLite3Query rows = db.Query("select a from t");
  ASSERT_FALSE(rows.AtEnd());
  rows.Next();
  EXPECT_TRUE(rows.AtEnd());
  rows.Next();
  EXPECT_TRUE(rows.AtEnd());
}

TEST_F(SQLiteFile, CloseWithAQueryStillOpenReleasesTheConnectionOnceTheQueryGoes) {
  db.Exec("insert into t (a) values ('1'), ('2')");
  // SQLite's memory count covers the whole process and already includes the fixture's connection,
  // so it returns to this value only if the second connection is freed completely.
  const sqlite3_int64 before = sqlite3_memory_used();
  {
    CppSQLite3DB second;
    second.Open((folder.path() / "layer.db").string());
    // Keeps a statement alive across Close below. The connection's resources can go only when this
    // query is destroyed at the end of the block.
    CppSQLite3Query open = second.Query("select a from t");
    ASSERT_FALSE(open.AtEnd());
    second.Close();
    EXPECT_FALSE(second.IsOpen());
    // The query still reads its rows.
    EXPECT_STREQ(open.FieldText(0), "1");
    open.Next();
    EXPECT_STREQ(open.FieldText(0), "2");
  }
  EXPECT_EQ(sqlite3_memory_used(), before) << "the connection was left open";
}

TEST_F(SQLiteFile, OpenOnAnOpenDatabaseClosesTheFirstConnection) {
  CppSQLite3DB reused;
  reused.Open((folder.path() / "layer.db").string());
  // Holds a lock on layer.db that only the end of the transaction or of the connection releases.
  reused.Exec("begin exclusive");
  reused.Open((folder.path() / "other.db").string());
  // The first connection's lock went with it.
  db.SetBusyTimeout(0);
  db.Open((folder.path() / "layer.db").string());
  // With the lock still held, this insert would throw instead of reporting one row.
  EXPECT_EQ(db.Exec("insert into t (a) values (?)", {std::string("after")}), 1);
  // SQLite creates a database file only when something needs it, so a table is written before
  // looking for the file. It also shows that the reopened object works on the second database.
  reused.Exec("create table u (x)");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "other.db"));
}

}  // namespace
