#include "CppSQLite3.h"

#include <sqlite3.h>

#include <climits>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

namespace {

const char* const kNotOpen = "Database not open";
const char* const kNoStatement = "Null Virtual Machine pointer";
const char* const kBadField = "Invalid field index requested";

}  // namespace

CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail, const char* sqliteText)
    : m_code(code),
      m_message(sqlite3_mprintf("%s[%d]: %s", ErrorCodeAsString(code), code, detail ? detail : "")),
      m_sqliteText(sqliteText && *sqliteText ? sqliteText : detail ? detail : "") {}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_code(other.m_code),
      m_message(other.m_message ? sqlite3_mprintf("%s", other.m_message) : nullptr),
      m_sqliteText(other.m_sqliteText) {}

CppSQLite3Exception::~CppSQLite3Exception() { sqlite3_free(m_message); }

namespace {

// SQLite's primary result codes by number, 0 to SQLITE_WARNING (28).
const char* const kPrimaryNames[] = {
    "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",    "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",    "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",  "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",    "SQLITE_FORMAT",
    "SQLITE_RANGE",    "SQLITE_NOTADB",   "SQLITE_NOTICE",   "SQLITE_WARNING"};

}  // namespace

const char* CppSQLite3Exception::ErrorCodeAsString(int code) {
  // The exception's message knows the names up to SQLITE_RANGE only.
  if (code >= 0 && code <= SQLITE_RANGE) return kPrimaryNames[code];
  switch (code) {
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
  }
}

const char* CppSQLite3Exception::SqliteCodeName(int code) {
  if (code == CPPSQLITE_ERROR || code == SQLITE_ROW || code == SQLITE_DONE) return ErrorCodeAsString(code);
  // An extended code carries its primary one in its low byte.
  const int primary = code & 0xFF;
  if (code < 0 || primary >= static_cast<int>(std::size(kPrimaryNames))) return "UNKNOWN_ERROR";
  return kPrimaryNames[primary];
}

std::string CppSQLite3Exception::LogText() const {
  std::string text = m_sqliteText;
  if (text.empty() && m_code != CPPSQLITE_ERROR) text = sqlite3_errstr(m_code);
  return std::string(SqliteCodeName(m_code)) + "[" + std::to_string(m_code) + "]: " + text;
}

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd)
    : m_db(db),
      m_statement(statement),
      m_atEnd(atEnd),
      m_columns(sqlite3_column_count(statement)),
      m_ownsStatement(true) {}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_db(other.m_db),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_atEnd(std::exchange(other.m_atEnd, true)),
      m_columns(std::exchange(other.m_columns, 0)),
      m_ownsStatement(std::exchange(other.m_ownsStatement, false)) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this == &other) return *this;
  FinalizeQuietly();
  m_db = other.m_db;
  m_statement = std::exchange(other.m_statement, nullptr);
  m_atEnd = std::exchange(other.m_atEnd, true);
  m_columns = std::exchange(other.m_columns, 0);
  m_ownsStatement = std::exchange(other.m_ownsStatement, false);
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() { FinalizeQuietly(); }

void CppSQLite3Query::FinalizeQuietly() noexcept {
  try {
    Finalize();
  } catch (const CppSQLite3Exception&) {
  }
}

bool CppSQLite3Query::AtEnd() const {
  if (!m_statement) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNoStatement);
  return m_atEnd;
}

void CppSQLite3Query::Next() {
  if (!m_statement) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNoStatement);
  // Stepping a finished statement would run it again from the start.
  if (m_atEnd) return;
  const int result = sqlite3_step(m_statement);
  if (result == SQLITE_DONE) {
    m_atEnd = true;
  } else if (result != SQLITE_ROW) {
    const int code = sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_atEnd = true;
    throw CppSQLite3Exception(code, sqlite3_errmsg(m_db));
  }
}

void CppSQLite3Query::CheckField(int index) const {
  if (!m_statement) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNoStatement);
  if (index < 0 || index > m_columns - 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, kBadField);
}

const char* CppSQLite3Query::FieldText(int index) const {
  CheckField(index);
  const unsigned char* text = sqlite3_column_text(m_statement, index);
  return text ? reinterpret_cast<const char*>(text) : "";
}

int CppSQLite3Query::FieldType(int index) const {
  CheckField(index);
  return sqlite3_column_type(m_statement, index);
}

int CppSQLite3Query::FieldInt(int index, int nullValue) const {
  if (FieldType(index) == SQLITE_NULL) return nullValue;
  return sqlite3_column_int(m_statement, index);
}

void CppSQLite3Query::Finalize() {
  if (!m_statement || !m_ownsStatement) return;
  const int code = sqlite3_finalize(m_statement);
  m_statement = nullptr;
  if (code != SQLITE_OK) throw CppSQLite3Exception(code, sqlite3_errmsg(m_db));
}

CppSQLite3DB::~CppSQLite3DB() { Close(); }

void CppSQLite3DB::Open(const std::string& path) {
  Close();
  const int code = sqlite3_open(path.c_str(), &m_db);
  if (code != SQLITE_OK) throw CppSQLite3Exception(code, m_db ? sqlite3_errmsg(m_db) : "");
  sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::Close() {
  if (!m_db) return;
  // A query still open keeps the connection until it is finalised; then
  // SQLite closes it (sqlite3_close would refuse and leave it open for good).
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

bool CppSQLite3DB::IsReadOnly() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

bool CppSQLite3DB::InTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

int CppSQLite3DB::Exec(const char* sql) {
  if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNotOpen);
  char* error = nullptr;
  const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
  if (code != SQLITE_OK) {
    CppSQLite3Exception failure(code, error);
    sqlite3_free(error);
    throw failure;
  }
  return sqlite3_changes(m_db);
}

int CppSQLite3DB::Exec(const char* sql, const CppSQLite3Params& params) {
  CppSQLite3Query query = Query(sql, params);
  while (!query.AtEnd()) query.Next();
  query.Finalize();
  return sqlite3_changes(m_db);
}

sqlite3_stmt* CppSQLite3DB::Compile(const char* sql, const CppSQLite3Params& params) {
  if (!m_db) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNotOpen);
  sqlite3_stmt* statement = nullptr;
  const int code = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
  if (code != SQLITE_OK) throw CppSQLite3Exception(code, nullptr, sqlite3_errmsg(m_db));
  // An empty or comment-only text compiles to no statement at all.
  if (!statement) throw CppSQLite3Exception(CPPSQLITE_ERROR, kNoStatement);
  int position = 1;
  for (const CppSQLite3Param& param : params) {
    int bound;
    if (const std::string* text = std::get_if<std::string>(&param)) {
      // A negative length would make SQLite read up to a NUL instead.
      bound = text->size() > static_cast<std::size_t>(INT_MAX)
                  ? SQLITE_TOOBIG
                  : sqlite3_bind_text(statement, position, text->data(), static_cast<int>(text->size()),
                                      SQLITE_TRANSIENT);
    } else {
      bound = sqlite3_bind_int(statement, position, std::get<int>(param));
    }
    if (bound != SQLITE_OK) {
      sqlite3_finalize(statement);
      throw CppSQLite3Exception(bound, sqlite3_errmsg(m_db));
    }
    ++position;
  }
  return statement;
}

void CppSQLite3DB::Check(const char* sql) { sqlite3_finalize(Compile(sql, {})); }

CppSQLite3Query CppSQLite3DB::Query(const char* sql, const CppSQLite3Params& params) {
  sqlite3_stmt* statement = Compile(sql, params);
  const int result = sqlite3_step(statement);
  if (result == SQLITE_DONE || result == SQLITE_ROW) return CppSQLite3Query(m_db, statement, result == SQLITE_DONE);
  const int code = sqlite3_finalize(statement);
  throw CppSQLite3Exception(code, sqlite3_errmsg(m_db));
}
