#pragma once
// What the store's two threads (NewsStore.cpp, NewsStoreWriter.cpp) make of
// SQLite's answers.

#include <sqlite3.h>

#include <string>
#include <variant>

#include "CppSQLite3.h"

namespace newsdesk::store {

// A file SQLite cannot read as a database.
inline bool IsCorrupt(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

// Failures that pass: another program's lock, a read-only or full file, the
// disk. The statement is tried again later.
inline bool IsPassing(int code) {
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

inline void RollBack(CppSQLite3DB& db) {
  try {
    if (db.InTransaction()) db.Exec("rollback");
  } catch (const CppSQLite3Exception&) {
  }
}

inline std::string Text(const CppSQLite3Param& param) {
  const std::string* text = std::get_if<std::string>(&param);
  return text ? *text : std::string();
}

inline int Number(const CppSQLite3Param& param) {
  const int* number = std::get_if<int>(&param);
  return number ? *number : 0;
}

}  // namespace newsdesk::store
