// 退出 while something waits on a slow or silent service or on a file: the
// program ends in bounded time whatever is in flight, shows nothing more,
// logs the label jobs it drops, and a start made during its exit waits for
// it to end instead of running beside it. The program runs as its own
// process, driven through its demo hooks.
#include <sys/stat.h>
#include <sys/types.h>

#include <iostream>

#include "AppTestSupport.h"
#include "ProgramRun.h"

namespace apptest {
namespace {

// The label the trickling service sends: a PDF head, then more than a
// quarter of an hour's worth of bytes at one per 100 ms.
const std::string kTricklingLabel = "%PDF-1.4\n" + std::string(10000, 'L');

class ExitTest : public ClientTest {
 protected:
  std::map<QString, QString> Environment() const {
    return {{"XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR")},
            {"SHIPDESK_PROVISIONING", qEnvironmentVariable("SHIPDESK_PROVISIONING")},
            // The transfers in flight are ended by the exit, not given up early.
            {"FETCHKIT_STALL_SECONDS", "600"}};
  }
  std::map<QString, QString> SignedIn(std::map<QString, QString> extra = {}) const {
    auto environment = Environment();
    environment["SHIPDESK_DEMO_SIGNIN"] = "demo:demo1234";
    environment["SHIPDESK_DEMO_COMMANDS"] = "1";
    for (auto& [name, value] : extra) environment[name] = value;
    return environment;
  }
  std::string Boxes() const { return testing_support::ReadFileBytes(m_work.path() / "boxes.txt"); }
  // True once the simulator has seen a request to `path`.
  bool Seen(const std::string& path) {
    return PumpUntil([&] { return !RequestsTo(path).empty(); }, 60000);
  }

  // 退出 on `first`, and at once a second start: the first must be gone
  // within 60 s, and the second must show its login only after that. What is
  // in flight would hold the exit for ten minutes (the stall limit above), so
  // the bound leaves a busy sanitized machine room without hiding a wait.
  void QuitAndStartAgain(ProgramRun& first) {
    const qint64 firstPid = first.Pid();
    ASSERT_GT(firstPid, 0);
    QElapsedTimer clock;
    clock.start();
    first.Send("quit");
    // A start that comes before the quit is taken is an ordinary second
    // start: the first shows its window and that start ends.
    ASSERT_TRUE(first.WaitFor("quit-taken")) << first.Events();
    ProgramRun second(m_work.path(), Environment());
    qint64 firstGoneAfter = -1;
    bool secondShown = false;
    bool besideTheFirst = false;
    while (clock.elapsed() < 90000 && (firstGoneAfter < 0 || !secondShown)) {
      if (firstGoneAfter < 0 && first.WaitForEnd(50)) firstGoneAfter = clock.elapsed();
      if (!secondShown && second.WaitFor("login-shown", 50)) {
        secondShown = true;
        besideTheFirst = !ProcessEnded(firstPid);
      }
    }
    ASSERT_GE(firstGoneAfter, 0) << "the program did not end: " << first.Events();
    RecordProperty("exit_ms", static_cast<int>(firstGoneAfter));
    std::cout << "the program ended " << firstGoneAfter << " ms after 退出\n";
    EXPECT_EQ(first.WaitForExit(1000), 0) << first.Errors();
    EXPECT_LT(firstGoneAfter, 60000) << "the exit waited on what was in flight";
    EXPECT_TRUE(secondShown) << "the start made during the exit never came: " << second.Events();
    EXPECT_FALSE(besideTheFirst) << "the second start ran beside the first";
  }
};

TEST_F(ExitTest, QuittingWhileALabelTricklesInEndsAtOnceAndLogsTheDroppedJob) {
  // The home page asks for two labels at once: one trickles in, the other
  // waits behind it.
  const std::string home = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>寄件门户</title></head><body><script>
window.external.printMailLable('SFEXIT1', '4*6');
window.external.printMailLable('SFEXIT2', '4*6');
</script></body></html>)";
  ASSERT_TRUE(sim->Script("/portal/home", "reply", home, {{"content_type", "text/html; charset=utf-8"}}));
  ASSERT_TRUE(sim->Script("/label/pdf", "slow", kTricklingLabel,
                          {{"delay_ms", "0"}, {"chunk", "1"}, {"chunk_delay_ms", "100"}}));
  ProgramRun first(m_work.path(), SignedIn());
  ASSERT_TRUE(first.WaitFor("home-loaded")) << first.Events();
  ASSERT_TRUE(Seen("/label/pdf"));
  ASSERT_TRUE(first.WaitFor("wait-shown")) << first.Events();
  QuitAndStartAgain(first);
  EXPECT_EQ(RequestsTo("/label/pdf").size(), 1u) << "the job behind it still ran";
  EXPECT_EQ(Boxes(), "") << "a message came after 退出";
  // The job that was downloading failed; the other one is logged as dropped.
  const std::string log = AppLog();
  const bool firstStarted = log.find("开始下载运单：SFEXIT1") != std::string::npos;
  const std::string dropped = firstStarted ? "SFEXIT2" : "SFEXIT1";
  EXPECT_NE(log.find("程序退出，未打印运单：" + dropped), std::string::npos) << log;
  EXPECT_EQ(log.find("开始下载运单：" + dropped), std::string::npos) << log;
  EXPECT_NE(log.find("客户端程序退出！"), std::string::npos) << log;
}

TEST_F(ExitTest, QuittingWhileTheKeepAliveTricklesEndsAtOnce) {
  ASSERT_TRUE(sim->Script("/session/keepalive", "slow", std::string(500, ' ') + "<response/>",
                          {{"delay_ms", "0"}, {"chunk", "1"}, {"chunk_delay_ms", "1000"}}));
  ProgramRun first(m_work.path(), SignedIn());
  ASSERT_TRUE(first.WaitFor("home-loaded")) << first.Events();
  first.Send("keepalive");
  ASSERT_TRUE(Seen("/session/keepalive"));
  QuitAndStartAgain(first);
}

// The sheet is a pipe nobody writes to: the import worker waits on the file
// for ever.
TEST_F(ExitTest, QuittingDuringAnImportEndsAtOnce) {
  const auto sheet = m_work.path() / "orders.xml";
  ASSERT_EQ(::mkfifo(sheet.c_str(), 0600), 0);
  ProgramRun first(m_work.path(), SignedIn({{"SHIPDESK_DEMO_SHEET", QString::fromStdString(sheet.string())}}));
  ASSERT_TRUE(first.WaitFor("home-loaded")) << first.Events();
  first.Send("import");
  ASSERT_TRUE(first.WaitFor("wait-shown")) << first.Events();
  QuitAndStartAgain(first);
}

TEST_F(ExitTest, QuittingWhileAnIconHostIsSilentEndsAtOnce) {
  ASSERT_TRUE(sim->Script("/portal/icons/mute_16.bmp", "silent"));
  ASSERT_TRUE(sim->Script("/portal/icons/mute_24.bmp", "silent"));
  const auto menu = m_work.path() / "menu.xml";
  testing_support::WriteFileBytes(menu, R"(<menu status="1"><file><i title="在线下单" type="web" target="frame" src=")" +
                                            sim->BaseUrl() + R"(/portal/ship" ico=")" + sim->BaseUrl() +
                                            R"(/portal/icons/mute_24.bmp" toolbar="1"/></file></menu>)");
  ProgramRun first(m_work.path(), SignedIn({{"SHIPDESK_DEMO_MENU", QString::fromStdString(menu.string())}}));
  ASSERT_TRUE(first.WaitFor("home-loaded")) << first.Events();
  ASSERT_TRUE(Seen("/portal/icons/mute_16.bmp"));
  QuitAndStartAgain(first);
}

}  // namespace
}  // namespace apptest
