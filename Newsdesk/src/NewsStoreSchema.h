#pragma once
// The message database's table and pruning trigger, made by exactly these
// statements on the first start. Files written by every copy of the program
// rely on both, so they stay as they are.

namespace newsdesk {

inline constexpr const char* kCreateMessageTable =
    "create table dbMsgRecord ( [id] varchar(128) PRIMARY KEY NOT NULL, user varchar(128), type integer, "
    "title varchar(128), content varchar(4069), remindType varchar(128), url varchar(1024), class varchar(256), "
    "occrueTime datetime, isRead integer)";

// After every insert into a table of more than 500 rows: read-type messages
// older than 7 days and all older than 30 days go, of every account.
inline constexpr const char* kCreatePruneTrigger =
    "create trigger delete_Msg_Outmoded after insert on dbMsgRecord for each row when (select count(*) from "
    "dbMsgRecord) > 500 begin delete from dbMsgRecord where julianday(datetime('now','localtime'))-"
    "julianday(occrueTime)>7 and type>=10; delete from dbMsgRecord where julianday(datetime('now','localtime'))-"
    "julianday(occrueTime)>30; end;";

}  // namespace newsdesk
