// The program as its own process, ended the way a desktop ends it: SIGTERM
// (a logout, `systemctl --user stop`), SIGINT (Ctrl+C) or SIGHUP (the
// terminal went away). It ends as 退出 ends it, in bounded time, with its
// log lines and its message store; and what happens before the sign-in (an
// update refused, a failed sign-in) is in the log from the start.
#include <signal.h>
#include <sqlite3.h>
#include <sys/types.h>

#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramRun.h"

namespace apptest {
namespace {

// A label that trickles in: more than a quarter of an hour at one byte per
// 100 ms, so it is in flight whenever the signal comes.
const std::string kTricklingLabel = "%PDF-1.4\n" + std::string(10000, 'L');
constexpr int kKeepAliveMessages = 200;

class EndSignalTest : public ClientTest {
 protected:
  std::map<QString, QString> Environment(std::map<QString, QString> extra = {}) const {
    std::map<QString, QString> environment = {
        {"XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR")},
        {"SHIPDESK_PROVISIONING", qEnvironmentVariable("SHIPDESK_PROVISIONING")},
        // The transfers in flight are ended by the exit, not given up early.
        {"FETCHKIT_STALL_SECONDS", "600"}};
    for (auto& [name, value] : extra) environment[name] = value;
    return environment;
  }
  // Sends `signal` and answers how long the program took to end (-1: it did
  // not end within 60 s, a bound that leaves a busy sanitized machine room
  // without hiding a wait on what is in flight).
  static qint64 EndWith(ProgramRun& run, int signal) {
    QElapsedTimer clock;
    clock.start();
    if (::kill(static_cast<pid_t>(run.Pid()), signal) != 0) return -1;
    while (clock.elapsed() < 60000) {
      if (run.WaitForEnd(20)) return clock.elapsed();
    }
    return -1;
  }
  bool LogHolds(const std::string& text) const { return AppLog().find(text) != std::string::npos; }

  // The titles in the message store (UTF-8), or "unreadable".
  std::vector<std::string> StoredTitles() const {
    std::vector<std::string> titles;
    sqlite3* db = nullptr;
    const std::string path = (m_work.path() / "userdata" / "FVGroup.db").string();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return {"unreadable"};
    }
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "pragma integrity_check", -1, &check, nullptr);
    const bool intact = sqlite3_step(check) == SQLITE_ROW &&
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_stmt* rows = nullptr;
    if (intact && sqlite3_prepare_v2(db, "select title from dbMsgRecord", -1, &rows, nullptr) == SQLITE_OK) {
      while (sqlite3_step(rows) == SQLITE_ROW) {
        titles.push_back(platform::AnsiToUtf8Text(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))));
      }
    } else {
      titles = {"unreadable"};
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return titles;
  }
};

// Signed in, with a label in flight and a reply of many messages just
// asked for: each of the three signals ends the program as 退出 does.
TEST_F(EndSignalTest, EachEndSignalEndsASignedInProgramAs退出Does) {
  const std::string home = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>寄件门户</title></head><body><script>
window.external.printMailLable('SFSIG1', '4*6');
window.external.printMailLable('SFSIG2', '4*6');
</script></body></html>)";
  std::string news;
  for (int i = 0; i < kKeepAliveMessages; ++i) {
    news += "<data><type>1</type><title>note" + std::to_string(i) +
            "</title><class>x/notice/</class><time>2026-12-17 10:00:00</time><content>c</content>"
            "<reader>dialog</reader><url></url></data>";
  }
  const std::pair<int, const char*> endSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
  for (const auto& [signal, name] : endSignals) {
    SCOPED_TRACE(name);
    sim->Reset();
    std::filesystem::remove_all(m_work.path() / "log");
    std::filesystem::remove_all(m_work.path() / "userdata");
    ASSERT_TRUE(sim->Script("/portal/home", "reply", home, {{"content_type", "text/html; charset=utf-8"}}));
    ASSERT_TRUE(sim->Script("/label/pdf", "slow", kTricklingLabel,
                            {{"delay_ms", "0"}, {"chunk", "1"}, {"chunk_delay_ms", "100"}}));
    ASSERT_TRUE(sim->Script("/session/keepalive", "reply", "<response><result>true</result><datas>" + news +
                                                               "</datas></response>"));
    // The program inherits the disposition: one ignored by whoever started
    // the tests (a background job ignores SIGINT) would stay ignored.
    ::signal(signal, SIG_DFL);
    ProgramRun run(m_work.path(), Environment({{"SHIPDESK_DEMO_SIGNIN", "demo:demo1234"},
                                               {"SHIPDESK_DEMO_COMMANDS", "1"}}));
    ASSERT_TRUE(run.WaitFor("home-loaded")) << run.Events();
    ASSERT_TRUE(PumpUntil([&] { return !RequestsTo("/label/pdf").empty(); }, 60000));
    run.Send("keepalive");
    ASSERT_TRUE(PumpUntil([&] { return !RequestsTo("/session/keepalive").empty(); }, 60000));

    const qint64 endedAfter = EndWith(run, signal);
    ASSERT_GE(endedAfter, 0) << "the program did not end: " << run.Events();
    std::cout << name << ": the program ended " << endedAfter << " ms after the signal\n";
    RecordProperty(std::string("end_ms_") + name, static_cast<int>(endedAfter));
    EXPECT_EQ(run.WaitForExit(1000), 0) << "ended by the signal's default action: " << run.Errors();

    const std::string log = AppLog();
    EXPECT_TRUE(LogHolds(std::string("收到结束信号 ") + name + "，程序退出")) << log;
    EXPECT_NE(log.find("客户端程序退出！"), std::string::npos) << log;
    // 退出's own way: its command, and the job that waited is named.
    EXPECT_NE(log.find(" 退出\r\n"), std::string::npos) << log;
    const bool firstStarted = log.find("开始下载运单：SFSIG1") != std::string::npos;
    const std::string dropped = firstStarted ? "SFSIG2" : "SFSIG1";
    EXPECT_NE(log.find("程序退出，未打印运单：" + dropped), std::string::npos) << log;
    // The store is whole: the sign-in's message, and of the keep-alive's
    // messages (whose reply may not have come before the end) what was
    // written; the log counts the rest as lost, so none goes unaccounted.
    const std::vector<std::string> titles = StoredTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(titles.front(), "unreadable");
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "系统维护通知"), 1);
    const auto notes =
        std::count_if(titles.begin(), titles.end(), [](const std::string& t) { return t.starts_with("note"); });
    EXPECT_LE(notes, kKeepAliveMessages);
    if (notes > 0 && notes < kKeepAliveMessages) {
      const std::string lost = std::to_string(kKeepAliveMessages - notes);
      EXPECT_NE(log.find(" could not be written before exit and are lost (" + lost + " new messages among them)"),
                std::string::npos)
          << notes << " stored\n" << log;
    }
    EXPECT_EQ(testing_support::ReadFileBytes(m_work.path() / "boxes.txt"), "") << "a message came after the signal";
  }
}

// Before the sign-in the log has a file of its own: an offer refused by the
// login dialog's update worker and a refused sign-in are in it, and a signal
// at the dialog ends the program with the closing line, also while the
// update worker is fetching a package into the dialog.
TEST_F(EndSignalTest, WhatHappensBeforeTheSignInIsLoggedAndASignalEndsTheDialog) {
  const struct {
    const char* label;
    const char* signIn;         // "" to leave the dialog alone
    const char* packageCase;    // of the update offer, or null for none
    const char* signatureCase;  // of the update offer
    const char* waitForLine;     // in the start-up log, before the signal is sent
    const char* waitForRequest;  // to the simulator, before the signal is sent
    const char* afterSignal;     // in the start-up log after the end
  } cases[] = {
      {"an offer signed with another key", "", "", "otherkey", "update refused: ", nullptr, "update refused: "},
      {"a wrong password", "demo:wrongpass", nullptr, "", "AccounVerifying return:", nullptr, "AccounVerifying return:"},
      {"a package trickling in", "", "trickle", "", nullptr, "/download/", "update failed: the package download"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim->Reset();
    std::filesystem::remove_all(m_work.path() / "log");
    std::filesystem::remove(m_work.path() / "boxes.txt");
    if (c.packageCase) {
      ASSERT_TRUE(sim->OfferUpdate("9.0.0.0", c.packageCase, c.signatureCase));
    }
    ::signal(SIGTERM, SIG_DFL);
    ProgramRun run(m_work.path(), Environment({{"SHIPDESK_DEMO_SIGNIN", c.signIn}}));
    ASSERT_TRUE(run.WaitFor("login-shown")) << run.Events();
    if (c.waitForLine) {
      ASSERT_TRUE(PumpUntil([&] { return LogHolds(c.waitForLine); }, 60000)) << AppLog();
    }
    if (c.waitForRequest) {
      ASSERT_TRUE(PumpUntil([&] { return !RequestsTo(c.waitForRequest).empty(); }, 60000));
    }
    ASSERT_GE(EndWith(run, SIGTERM), 0) << run.Events();
    EXPECT_EQ(run.WaitForExit(1000), 0) << run.Errors();
    // One file, the start-up log, from its banner to the closing line.
    std::vector<std::filesystem::path> logs;
    for (const auto& entry : std::filesystem::directory_iterator(m_work.path() / "log")) {
      if (entry.path().extension() == ".log") logs.push_back(entry.path());
    }
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].filename().string().rfind("FVGroup_2", 0), 0u) << logs[0];
    const std::string log = AppLog();
    EXPECT_EQ(log.rfind("[SYSTEM]", 0), 0u) << log;
    EXPECT_NE(log.find("收到结束信号 SIGTERM，程序退出"), std::string::npos) << log;
    EXPECT_NE(log.find("客户端程序退出！"), std::string::npos) << log;
    EXPECT_NE(log.find(c.afterSignal), std::string::npos) << log;
    EXPECT_EQ(log.find("用户按了取消按钮"), std::string::npos) << "nobody pressed it: " << log;
    EXPECT_FALSE(std::filesystem::exists(m_work.path() / "update-package-ran.txt"));
  }
}

}  // namespace
}  // namespace apptest
