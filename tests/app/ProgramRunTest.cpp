// The program itself as separate processes: the update lock held by another
// process, a second start while the first runs, and the update road.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ProgramRun.h"
#include "platform/NamedMutex.h"
#include "Screenshots.h"

namespace apptest {
namespace {

class ProgramRunTest : public ClientTest {
 protected:
  std::map<QString, QString> Environment() const {
    return {{"XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR")},
            {"SHIPDESK_PROVISIONING", qEnvironmentVariable("SHIPDESK_PROVISIONING")}};
  }
  std::string Boxes() const {
    return testing_support::ReadFileBytes(m_work.path() / "boxes.txt");
  }
};

TEST_F(ProgramRunTest, AStartDuringAnUpdateSaysSoAndEndsWithoutALogin) {
  QProcess holder;
  holder.start(HOLD_NAMED_MUTEX_PROGRAM, {"Program Update"});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  ASSERT_EQ(holder.readLine().trimmed(), "held");

  ProgramRun run(m_work.path(), Environment());
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_EQ(run.Events().find("login-shown"), std::string::npos) << run.Events();
  EXPECT_EQ(Boxes(), "客户程序正在更新！\n");
  EXPECT_NE(ConfigFile().find("FirstRun=0"), std::string::npos);
  EXPECT_TRUE(sim->Requests().empty());

  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(10000));
  EXPECT_EQ(holder.exitCode(), 0);
}

TEST_F(ProgramRunTest, ASecondStartBringsTheFirstForwardAndEnds) {
  const struct {
    const char* name;
    bool signIn;
    const char* ready;
    const char* raised;
  } cases[] = {{"at the login", false, "login-shown", "raised login-dialog"},
               {"signed in", true, "home-loaded", "raised main-frame"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto environment = Environment();
    if (c.signIn) environment["SHIPDESK_DEMO_SIGNIN"] = "demo:demo1234";
    ProgramRun first(m_work.path(), environment);
    ASSERT_TRUE(first.WaitFor(c.ready)) << first.Events();

    ProgramRun second(m_work.path(), Environment());
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_EQ(second.Events(), "") << "the second start showed something";
    EXPECT_TRUE(first.WaitFor(c.raised, 10000)) << first.Events();
  }
}

// The program loads the browser engine itself, after its login dialog is up:
// its tabs still give the company's pages window.external.
TEST_F(ProgramRunTest, TheProgramsFirstTabGivesThePortalWindowExternal) {
  const std::string reportPath = "/portal/bridge-test/result";
  const std::string home = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>门户</title></head><body><script>
var ext = window.external;
var seen = {external: typeof (ext && ext.printReady)};
if (seen.external === 'function') seen.printReady = typeof ext.printReady();
var request = new XMLHttpRequest();
request.open('POST', ')" + reportPath + R"(', false);
request.send(JSON.stringify(seen));
</script></body></html>)";
  ASSERT_TRUE(sim->Script("/portal/home", "reply", home, {{"content_type", "text/html; charset=utf-8"}}));
  auto environment = Environment();
  environment["SHIPDESK_DEMO_SIGNIN"] = "demo:demo1234";
  environment["SHIPDESK_DEMO_QUIT"] = "1";
  ProgramRun run(m_work.path(), environment);
  EXPECT_EQ(run.WaitForExit(), 0) << run.Events();
  std::vector<std::string> reports;
  for (const simtest::SimRequest& request : sim->Requests())
    if (request.method == "POST" && request.target == reportPath) reports.push_back(request.body);
  EXPECT_EQ(reports, std::vector<std::string>{R"({"external":"function","printReady":"boolean"})"}) << run.Events();
  // The scheme was registered before the engine started (else the engine
  // says so and treats it as a plain scheme, neither secure nor CORS-enabled).
  EXPECT_EQ(run.Errors().find("register"), std::string::npos) << run.Errors();
}

// Mapping Qt WebEngine and libcurl with its TLS, LDAP and SSH libraries cost
// the start-up more than all else before the login dialog, and libcups with
// its own TLS, Kerberos and Avahi libraries a good part of the rest: the
// program loads them when it needs them, never at its start.
TEST(ProgramLinkTest, TheProgramNeedsNeitherTheWebEngineNorLibcurlToStart) {
  QProcess ldd;
  ldd.start("ldd", {SHIPDESK_PROGRAM});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libShipdeskWeb")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libQt6WebEngine")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libcurl")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libcups")) << libraries.toStdString();
}

}  // namespace
}  // namespace apptest

namespace apptest {
namespace {

// The update road as real processes: the login dialog finds a newer version,
// its worker fetches the package with progress, starts it once its digest
// matches, and the client ends.
TEST_F(ProgramRunTest, AnUpdateStartsTheVerifiedPackageAndTheClientEnds) {
  ASSERT_TRUE(sim->OfferUpdate("9.0.0.0", "slow"));
  auto environment = Environment();
  environment["SHIPDESK_DEMO_SHOTS"] = QString::fromStdString(m_work.path().string());
  ProgramRun run(m_work.path(), environment);
  EXPECT_TRUE(run.WaitFor("login-shown")) << run.Events();
  EXPECT_EQ(run.WaitForExit(), 0);
  const auto record = m_work.path() / "update-package-ran.txt";
  EXPECT_TRUE(PumpUntil([&] { return testing_support::HoldsWholeLines(record); }, 10000));
  EXPECT_EQ(testing_support::ReadFileBytes(record), "update package ran with 0 arguments\n");
  EXPECT_EQ(run.Events().find("login-ok"), std::string::npos);
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(RequestsTo("/cus_order/order_interface/interface_file_version.php").size(), 2u);
  EXPECT_EQ(RequestsTo("/download/slow/ShipdeskSetup.exe").size(), 1u);
  // The program's own picture of its login dialog while the package came in.
  const QImage shot(QString::fromStdString((m_work.path() / "login.png").string()));
  EXPECT_TRUE(testing_support::SaveScreenshot(shot, QStringLiteral("program-update-progress")));
}

// The version question goes to the network once the login dialog is up: a
// service that answers late holds back neither the dialog nor, once it has
// answered, the sign-in.
TEST_F(ProgramRunTest, ALateVersionAnswerHoldsBackNeitherTheDialogNorTheSignIn) {
  ASSERT_TRUE(sim->Script("/cus_order/order_interface/interface_file_version.php", "slow", "late",
                          {{"delay_ms", "15000"}}));
  auto environment = Environment();
  environment["SHIPDESK_DEMO_SIGNIN"] = "demo:demo1234";
  environment["FETCHKIT_STALL_SECONDS"] = "30";  // a silent reply is not given up before it comes
  ProgramRun run(m_work.path(), environment);
  EXPECT_TRUE(run.WaitFor("login-shown", 10000)) << "the dialog waited for the answer: " << run.Events();
  EXPECT_EQ(run.Events().find("login-ok"), std::string::npos) << "OK waits for the answer";
  EXPECT_TRUE(run.WaitFor("login-ok")) << run.Events();
}

// While the update worker holds its lock a second start refuses; a package
// whose digest does not match starts nothing and the lock goes.
TEST_F(ProgramRunTest, AStartWhileUpdatingIsRefusedAndABadPackageStartsNothing) {
  ASSERT_TRUE(sim->OfferUpdate("9.0.0.0", "baddigest"));
  ASSERT_TRUE(sim->Script("/download/baddigest/ShipdeskSetup.exe", "slow", "#!/bin/sh\ntouch update-package-ran.txt\n",
                          {{"delay_ms", "5000"}}));
  auto environment = Environment();
  environment["FETCHKIT_STALL_SECONDS"] = "30";
  ProgramRun first(m_work.path(), environment);
  ASSERT_TRUE(first.WaitFor("login-shown")) << first.Events();
  ASSERT_TRUE(PumpUntil([] { return platform::NamedMutexExists("Program Update"); }, 10000));

  ProgramRun second(m_work.path(), Environment());
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_EQ(second.Events().find("login-shown"), std::string::npos);
  EXPECT_EQ(Boxes(), "客户程序正在更新！\n");

  EXPECT_TRUE(PumpUntil([] { return !platform::NamedMutexExists("Program Update"); }, 20000))
      << "the worker lets go once the package is refused";
  EXPECT_FALSE(std::filesystem::exists(m_work.path() / "update-package-ran.txt"));
  EXPECT_FALSE(std::filesystem::exists(m_work.path() / "Update" / "ShipdeskSetup.exe"));
  EXPECT_EQ(first.WaitForExit(500), -1) << "the first stays at its dialog, which shows the failure";
}

}  // namespace
}  // namespace apptest
