#include "NewsBenchStore.h"

#include <sqlite3.h>

#include "NewsStore.h"
#include "NewsStoreSchema.h"

bool FillNewsStore(const std::string& path, int count, const std::string& user,
                   const std::function<std::string(int)>& classOf) {
  {
    CNewsStore store(path);
    if (!store.IsOpen()) return false;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool done = sqlite3_exec(db, "drop trigger delete_Msg_Outmoded", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  done = done && sqlite3_prepare_v2(db,
                                    "insert into dbMsgRecord (id, user, type, title, content, remindType, url, class, "
                                    "occrueTime, isRead) values (?, ?, 1, ?, 'content of the message', 'dialog', '', "
                                    "?, datetime('now','localtime'), 0)",
                                    -1, &insert, nullptr) == SQLITE_OK;
  for (int i = 0; done && i < count; ++i) {
    const std::string id = std::to_string(i), title = "message " + id, cls = classOf(i);
    sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, user.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, cls.c_str(), -1, SQLITE_TRANSIENT);
    done = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  done = done && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_exec(db, newsdesk::kCreatePruneTrigger, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return done;
}
