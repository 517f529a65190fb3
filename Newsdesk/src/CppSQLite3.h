#pragma once
// A thin layer over the SQLite 3 C interface for the message store. Every
// failure, SQLite's or the layer's own, is one CppSQLite3Exception; nothing is
// reported by a return value. Statements take their values as positional
// parameters, bound with sqlite3_bind_*: no value is ever part of the SQL text.

#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

inline constexpr int CPPSQLITE_ERROR = 1000;
inline constexpr int kDefaultBusyTimeoutMs = 60000;

class CppSQLite3Exception {
 public:
  // detail may be null (the message then ends after ": "). sqliteText is
  // SQLite's own error text at the failure, kept for the log.
  CppSQLite3Exception(int code, const char* detail, const char* sqliteText = nullptr);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception&) = delete;
  virtual ~CppSQLite3Exception();

  int ErrorCode() const { return m_code; }
  // "NAME[code]: detail"; never null.
  const char* ErrorMessage() const { return m_message ? m_message : ""; }

  // SQLite's primary code names for 0 to 25, SQLITE_ROW, SQLITE_DONE,
  // CPPSQLITE_ERROR, else "UNKNOWN_ERROR".
  static const char* ErrorCodeAsString(int code);

  // For the log: "NAME[code]: text" with SQLite's own name for the code
  // (SQLITE_NOTADB for 26, an extended code by its primary one) and SQLite's
  // text for the failure (its generic text for the code when it gave none).
  std::string LogText() const;
  static const char* SqliteCodeName(int code);

 private:
  int m_code;
  char* m_message;  // from sqlite3_mprintf
  std::string m_sqliteText;
};

// One positional parameter: the bytes of a narrow text, or an integer.
using CppSQLite3Param = std::variant<std::string, int>;
using CppSQLite3Params = std::vector<CppSQLite3Param>;

class CppSQLite3Query {
 public:
  CppSQLite3Query() = default;
  // A statement has one owner: queries move, never copy. The moved-from query
  // has no statement left.
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  bool AtEnd() const;
  // At the end it stays there: the statement is not run again.
  void Next();
  // The current row's text; a NULL field reads as "" (never null). Valid
  // until the next step.
  const char* FieldText(int index) const;
  int FieldType(int index) const;
  int FieldInt(int index, int nullValue = 0) const;
  int NumFields() const { return m_columns; }
  void Finalize();

 private:
  friend class CppSQLite3DB;
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd);
  void CheckField(int index) const;
  void FinalizeQuietly() noexcept;

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_statement = nullptr;
  bool m_atEnd = true;
  int m_columns = 0;
  bool m_ownsStatement = false;
};

class CppSQLite3DB {
 public:
  CppSQLite3DB() = default;
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();

  // Closes a connection already open first.
  void Open(const std::string& path);
  // Queries still open keep working until they are finalised.
  void Close();
  bool IsOpen() const { return m_db != nullptr; }
  // Whether the open file took writes: SQLite falls back to read-only for a
  // file without write permission.
  bool IsReadOnly() const;
  // Whether a transaction begun on this connection is still open.
  bool InTransaction() const;
  // Compiles the statement without running it: throws what compiling does
  // (a table that is not there, a file that is no database).
  void Check(const char* sql);
  // How long a statement waits for another connection's lock; applies from
  // the next Open.
  void SetBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }

  // A statement without parameters; rows changed.
  int Exec(const char* sql);
  // A statement with parameters, stepped to its end; rows changed.
  int Exec(const char* sql, const CppSQLite3Params& params);
  CppSQLite3Query Query(const char* sql, const CppSQLite3Params& params = {});

 private:
  sqlite3_stmt* Compile(const char* sql, const CppSQLite3Params& params);

  sqlite3* m_db = nullptr;
  int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
};
