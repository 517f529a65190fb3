// The update checker's pieces and the road without a window, against the
// simulator program: version table, percentages, package names, the update
// folder, the version reply (good and hostile) and every package case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>

#include <climits>
#include <filesystem>
#include <string>

#include "UpdatePackageFile.h"
#include "UpdateTestSupport.h"
#include "WaitDialog.h"

namespace {

using updatetest::UpdateTest;

TEST(UpdateVersionTable, CompareAndParseAsTheTableSays) {
  const struct {
    const char* local;
    const char* server;
    int compared;  // 0: the server's is newer
    int decidedBy;  // m_nResult after the call (-1: left as it was)
  } cases[] = {
      {"3.1.7.0", "3.2.0", 0, 1},     // newer minor
      {"3.1.7.0", "3.1.7", 1, -1},    // equal
      {"3.1.7.0", "3.1.8", 0, 2},     // newer build
      {"3.1.7.0", "2.9.9", 1, -1},    // older major
      {"3.1.7.0", "2.1.9", 1, -1},    // the build counts only with equal majors and minors
      {"3.1.7.0", "4", 1, -1},        // "4" is 0.0.4
      {"3.1.7.0", "4.0.0", 0, 0},     // newer major
      {"3.1.7.0", "3.1.7.9", 1, -1},  // the fourth part never counts
      {"3.1.7.0", "3.1.6.99", 1, -1},
      {"", "0.0.0", 0, -1},           // an empty local version is always older
      {"", "", 0, -1},
      {"3.1.7.0", "", 1, -1},         // an empty server version never is newer
      {"1.0.0.0", "1.0.0.0", 1, -1},
      {"1.0.0.0", "1.0.1.0", 0, 2},
      {"1.0.0.0", "abc", 1, -1},           // letters are 0
      {"1.0.0.0", "1.x.5", 0, 2},          // 1, 0, 5
      {"1.0.0.0", "99999999999999999999.0.0", 0, 0},  // beyond int: the largest int
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " against " + c.server);
    CUpdateChecker checker;
    checker.m_nResult = -1;
    EXPECT_EQ(checker.CompareVersion(c.local, c.server), c.compared);
    EXPECT_EQ(checker.m_nResult, c.decidedBy);
  }
}

TEST(UpdateVersionTable, ParseVersionTakesTheFirstDotEachTime) {
  const struct {
    const char* text;
    int major, minor, build;
  } cases[] = {
      {"3.1.7.0", 3, 1, 7}, {"3.1", 3, 0, 1},   {"7", 0, 0, 7},        {"", 0, 0, 0},
      {"3.1.7", 3, 1, 7},   {"10.20.30.40.50", 10, 20, 30},            {"a.b.c", 0, 0, 0},
      {"3..7", 3, 0, 7},    {" 3. 1.x7", 3, 1, 0}, {"-1.2.3", -1, 2, 3},
      {"99999999999999999999.1.1", INT_MAX, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int major = -7, minor = -7, build = -7;
    CUpdateChecker::ParseVersion(c.text, major, minor, build);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
    EXPECT_EQ(build, c.build);
  }
}

TEST(UpdateProgress, PercentOfTheTotalTruncatedAndZeroWhileUnknown) {
  const struct {
    double total, now;
    int percent;
  } cases[] = {
      {0, 0, 0},     {0, 5000, 0},  // total not known yet
      {1000, 0, 0},  {1000, 9, 0},  {1000, 10, 1},  {1000, 999, 99}, {1000, 1000, 100},
      {3, 1, 33},    {3, 2, 66},    {1000, 2000, 100},  // a server that sends more than it said
      {-1, 5, 0},    {1e12, 5e11, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.now) + " of " + std::to_string(c.total));
    EXPECT_EQ(update::DownloadPercent(c.total, c.now), c.percent);
  }
  // Without a window the progress function only lets the transfer go on.
  EXPECT_EQ(CUpdateChecker::DownloadProgress(nullptr, 100, 50, 0, 0), 0);
}

TEST(UpdatePackageName, PlainNamesAfterTheLastSlashOnly) {
  const struct {
    const char* url;
    const char* name;  // "" refused
  } cases[] = {
      {"http://h/download/setup.exe", "setup.exe"},
      {"http://h/a/b/Shipdesk_Setup-3.1.8.run", "Shipdesk_Setup-3.1.8.run"},
      {"setup.exe", "setup.exe"},  // no "/": the whole address
      {"http://h/download/", ""},
      {"http://h/download/.", ""},
      {"http://h/download/..", ""},
      {"http://h/dl/setup.exe?x=1", ""},
      {"http://h/dl/setup.exe#top", ""},
      {"http://h/dl/set up.exe", ""},
      {"http://h/dl/setup;rm -rf ~", ""},
      {"http://h/dl/$(id).sh", ""},
      {"http://h/dl/%2e%2e", ""},
      {"http://h/dl/a\\..\\..\\x.exe", ""},
      {"http://h/dl/\xC9\xFD\xBC\xB6.exe", ""},  // code page 936 letters
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(update::PackageFileName(c.url), c.name);
  }
}

TEST_F(UpdateTest, ClearFolderDeletesFilesAndKeepsFolders) {
  const auto updates = folder.path() / updatetest::kUpdateFolder;
  testing_support::WriteFileBytes(updates / "old.exe", "old");
  testing_support::WriteFileBytes(updates / ".hidden", "x");
  std::filesystem::create_directory(updates / "keep");
  testing_support::WriteFileBytes(updates / "keep" / "inner.txt", "inner");
  testing_support::WriteFileBytes(folder.path() / "outside.txt", "outside");
  std::filesystem::create_symlink(folder.path() / "outside.txt", updates / "link.txt");
  std::filesystem::create_directory_symlink(folder.path(), updates / "dirlink");

  CUpdateChecker::ClearFolder(".\\Update\\");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(updates)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"keep"});
  EXPECT_TRUE(std::filesystem::exists(updates / "keep" / "inner.txt")) << "sub-folders are not entered";
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "outside.txt")) << "a link goes, never its target";

  CUpdateChecker::ClearFolder(".\\NoSuchFolder\\");  // nothing to do, nothing reported
}

// The package file as written, hashed and started from its sealed copy,
// whatever it holds: a program starts with its descriptor closed at the
// exec, a script with it open for its interpreter; bytes that are neither
// do not start, and the failure says why.
TEST_F(UpdateTest, APackageIsHashedAndStartedFromItsSealedCopy) {
  const struct {
    const char* label;
    std::string bytes;
    bool starts;
  } cases[] = {
      {"a program", testing_support::ReadFileBytes("/usr/bin/true"), true},
      {"a script", "#!/bin/sh\nexit 0\n", true},
      {"neither", std::string("MZ\x90\0 no program", 15), false},
  };
  const std::string updates = (folder.path() / updatetest::kUpdateFolder).string() + "/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.bytes.empty());
    update::PackageFile package;
    std::string why;
    ASSERT_TRUE(package.Create(updates, "package.bin", why)) << why;
    ASSERT_EQ(::write(package.Descriptor(), c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    ASSERT_TRUE(package.FinishWriting(why)) << why;
    EXPECT_EQ(package.Sha256(), "") << "nothing is hashed before the sealed copy exists";
    EXPECT_FALSE(package.Seal(c.bytes.size() - 1, why)) << "one byte over the cap";
    ASSERT_TRUE(package.Seal(c.bytes.size(), why)) << why;
    const QByteArray bytes(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
    EXPECT_EQ(package.Sha256(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString());
    why.clear();
    EXPECT_EQ(package.Start(why), c.starts) << why;
    if (!c.starts) {
      EXPECT_NE(why.find("Exec format error"), std::string::npos) << why;
    }
    package.Remove();
  }
}

TEST_F(UpdateTest, TheVersionReplyFillsVersionAddressAndDigest) {
  ASSERT_TRUE(sim->OfferUpdate("1.0.1.0"));
  CUpdateChecker checker;
  EXPECT_TRUE(checker.HasNewVersion());
  EXPECT_EQ(checker.GetServerVersion(), "1.0.1.0");
  EXPECT_EQ(checker.m_strPackageUrl, sim->BaseUrl() + "/download/ShipdeskSetup.exe");
  EXPECT_EQ(checker.m_strPackageDigest.size(), 64u);
  EXPECT_EQ(checker.m_nResult, 2);
  ASSERT_EQ(RequestsTo("interface_file_version.php"), 1);
  EXPECT_EQ(sim->Requests()[0].method, "GET");
  EXPECT_EQ(sim->Requests()[0].target,
            "/cus_order/order_interface/interface_file_version.php?at_name=deskclient&validation=LoopbackToken016");

  sim->Reset();  // the simulator offers our own version again
  CUpdateChecker same;
  EXPECT_FALSE(same.HasNewVersion());
  EXPECT_EQ(same.GetServerVersion(), "1.0.0.0");
}

// Replies that offer nothing: no update, and for a reply that did arrive,
// QueryServerVersion still says so.
TEST_F(UpdateTest, HostileOrEmptyVersionRepliesOfferNothing) {
  const std::string path = "/cus_order/order_interface/interface_file_version.php";
  const std::string package = "<package>" + sim->BaseUrl() + "/download/ShipdeskSetup.exe</package>";
  const struct {
    const char* label;
    std::string mode;
    std::string body;
    bool replied;
  } cases[] = {
      {"a version of a megabyte", "reply", "<reply><flag>1</flag><version>" + std::string(1 << 20, '9') + "</version>" + package + "</reply>", true},
      {"no version", "reply", "<reply><flag>1</flag>" + package + "</reply>", true},
      {"refused", "reply", "<reply><flag>0</flag><version>9.0</version>" + package + "</reply>", true},
      {"not a reply", "reply", "<html><body>maintenance</body></html>", true},
      {"letters", "reply", "<reply><flag>1</flag><version>beta</version>" + package + "</reply>", true},
      {"server error, empty body", "status", "", false},
      {"silent", "silent", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(sim->Script(path, c.mode, c.body));
    CUpdateChecker checker;
    EXPECT_EQ(checker.QueryServerVersion(), c.replied ? TRUE : FALSE);
    EXPECT_FALSE(checker.HasNewVersion());
  }
}

// The road without a window: each package case of the simulator, started
// only when it is exactly what the version reply announced.
TEST_F(UpdateTest, OnlyTheAnnouncedPackageFromACompanyHostIsStarted) {
  const struct {
    const char* packageCase;
    bool started;
    bool fetched;  // the download reached the simulator
  } cases[] = {
      {"", true, true},
      {"nolength", true, true},
      {"baddigest", false, true},
      {"error", false, true},
      {"cutoff", false, true},
      {"empty", false, true},
      {"nodigest", false, false},
      {"foreign", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("package case '") + c.packageCase + "'");
    std::filesystem::remove(Record());
    testing_support::WriteFileBytes(folder.path() / updatetest::kUpdateFolder / "stale.exe", "stale");
    sim->Reset();
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", c.packageCase));
    CUpdateChecker checker;
    ASSERT_TRUE(checker.HasNewVersion());
    EXPECT_EQ(checker.DownloadAndRun(), c.started ? TRUE : FALSE);
    EXPECT_EQ(RequestsTo("/download/") > 0, c.fetched);
    if (c.started) {
      EXPECT_TRUE(WaitForRecord());
      EXPECT_EQ(testing_support::ReadFileBytes(Record()), "update package ran with 0 arguments\n");
      // What runs is the sealed copy in memory: the file stays the user's
      // only and is never made executable.
      EXPECT_EQ(std::filesystem::status(Package()).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      EXPECT_FALSE(std::filesystem::exists(folder.path() / updatetest::kUpdateFolder / "stale.exe"));
    } else {
      testing_support::PumpFor(300);  // a wrongly started package would write by now
      EXPECT_FALSE(std::filesystem::exists(Record()));
      EXPECT_FALSE(std::filesystem::exists(Package())) << "nothing unverified is left to run";
    }
  }
}

// Addresses refused before anything is fetched: not a company host, not
// http, or no plain file name at the end.
TEST_F(UpdateTest, PackageAddressesOffTheCompanyHostsAreNeverFetched) {
  const std::string port = std::to_string(sim->Port());
  const std::string digest(64, 'a');
  const std::string addresses[] = {
      "ShipdeskSetup.exe",  // no "/": the whole address is the name, but no host
      "http://127.0.0.1:" + port + "/download/",
      "http://127.0.0.1:" + port + "/download/..",
      "file:///bin/sh",
      "ftp://127.0.0.1:" + port + "/download/ShipdeskSetup.exe",
      "http://127.0.0.1@localhost:" + port + "/download/ShipdeskSetup.exe",
      "http://127.0.0.1.example:" + port + "/download/ShipdeskSetup.exe",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    CUpdateChecker checker;
    checker.m_strPackageUrl = address;
    checker.m_strPackageDigest = digest;
    EXPECT_FALSE(checker.DownloadAndRun());
  }
  EXPECT_TRUE(sim->Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(Package()));
}

// A version reply whose body trickles in (a byte every half second, which
// the stall check never stops) ends at the query's overall limit.
TEST_F(UpdateTest, ATricklingVersionReplyEndsAtTheLimit) {
  const std::string reply = "<reply><flag>1</flag><version>9.0</version><package>x</package></reply>";
  ASSERT_TRUE(sim->Script("/cus_order/order_interface/interface_file_version.php", "slow", reply,
                          {{"delay_ms", "0"}, {"chunk", "1"}, {"chunk_delay_ms", "500"}, {"head_at_once", "1"}}));
  CUpdateChecker checker;
  checker.m_queryTimeLimit = std::chrono::seconds(3);
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(checker.HasNewVersion());
  EXPECT_LT(timer.elapsed(), 15000);
}

TEST_F(UpdateTest, AWindowlessCheckWithoutANewVersionSaysSo) {
  CUpdateChecker checker;
  checker.CheckAndUpdate();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, shelltest::Ansi("未检测到新版本"));
}

// A question that got no readable answer is no answer of "no newer version".
TEST_F(UpdateTest, AWindowlessCheckWhoseQuestionFailedSaysTheUpdateFailed) {
  const std::string path = "/cus_order/order_interface/interface_file_version.php";
  for (const std::string mode : {"silent", "status"}) {
    SCOPED_TRACE(mode);
    boxes.clear();
    ASSERT_TRUE(sim->Script(path, mode));
    CUpdateChecker checker;
    EXPECT_EQ(checker.AskForNewVersion(), update::VersionAnswer::NoAnswer);
    checker.CheckAndUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, shelltest::Ansi(kUpdateFailedText));
  }
}

// Without a window (the check-version command): the shared wait window
// carries the waiting text while the package comes, and closes; a package
// that is not started ends in the failure text, not in "未检测到新版本".
TEST_F(UpdateTest, AWindowlessUpdateWaitsInTheWaitWindowAndSaysWhenNothingStarted) {
  CWaitDialog wait;
  update::SetWaitDialog(&wait);
  for (const std::string packageCase : {"", "baddigest"}) {
    SCOPED_TRACE(packageCase);
    sim->Reset();
    boxes.clear();
    std::filesystem::remove(Record());
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", packageCase));
    CUpdateChecker checker;
    checker.CheckAndUpdate();
    EXPECT_EQ(wait.GetWindowText(), shelltest::Ansi("正在检测更新，请稍候。"));
    EXPECT_TRUE(testing_support::PumpUntil([&] { return !wait.GetSafeHwnd(); })) << "closed by the posted WM_CLOSE";
    if (packageCase.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(WaitForRecord());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, shelltest::Ansi(kUpdateFailedText));
      EXPECT_FALSE(std::filesystem::exists(Record()));
    }
  }
  update::SetWaitDialog(nullptr);
}

}  // namespace
