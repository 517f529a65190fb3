// The update road against the simulator program, attacked: offers whose
// signature is wrong, a link planted at the package's path while it
// downloads, the package swapped between its check and its start, and
// packages too large, lying about their length or trickling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "UpdateTestSupport.h"

namespace {

using updatetest::UpdateTest;

class UpdateOfferTest : public UpdateTest {
 protected:
  int Count(const std::string& text) const {
    const std::string log = LogText();
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  // A script that records its run in `record` (in the working folder).
  static std::string RecordingScript(const std::string& record) {
    return "#!/bin/sh\necho ran >> " + record + "\n";
  }
  std::filesystem::path Work() const { return folder.path(); }

  // A script of exactly `size` bytes that records its run in `record`.
  static std::string RecordingScriptOfSize(const std::string& record, std::size_t size) {
    std::string script = RecordingScript(record) + "exit 0\n#";
    script.resize(size - 1, '#');
    return script + "\n";
  }
  // Overwrites the file at `path` in place (same file, same length), as a
  // writer holding it open would.
  static bool RewriteInPlace(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return written;
  }
};

// Nothing is fetched, started or left behind unless the offer verifies with
// the provisioned key; each refusal is logged.
TEST_F(UpdateOfferTest, OnlyAnOfferSignedWithTheProvisionedKeyIsFetchedAndStarted) {
  const std::string simulatorKey = sim->UpdateKey();
  ASSERT_EQ(simulatorKey.size(), 44u);
  const std::string otherKey = "r34yxBZsQTGpvnvZrt4m/zu6t6QAMcF2lA+DWxIioYg=";
  const struct {
    const char* label;
    const char* signatureCase;
    std::string provisionedKey;
    bool started;
  } cases[] = {
      {"valid", "", simulatorKey, true},
      {"signed with another key", "otherkey", simulatorKey, false},
      {"another key provisioned", "", otherKey, false},
      {"version changed after signing", "version", simulatorKey, false},
      {"name changed after signing", "name", simulatorKey, false},
      {"digest changed after signing", "digest", simulatorKey, false},
      {"no signature", "missing", simulatorKey, false},
      {"malformed Base64", "malformed", simulatorKey, false},
      {"63 bytes", "short", simulatorKey, false},
      {"65 bytes", "long", simulatorKey, false},
      {"no key provisioned", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim->Reset();
    ProvisionUpdateKey(c.provisionedKey);
    std::filesystem::remove(Record());
    std::filesystem::remove(Package());
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", "", c.signatureCase));
    const int refusals = Count("update refused");
    CUpdateChecker checker;
    ASSERT_TRUE(checker.HasNewVersion());
    EXPECT_EQ(checker.DownloadAndRun(), c.started ? TRUE : FALSE) << LogText();
    EXPECT_EQ(RequestsTo("/download/"), c.started ? 1 : 0) << "an unsigned offer is not even fetched";
    if (c.started) {
      EXPECT_TRUE(WaitForRecord());
      EXPECT_EQ(Count("update refused"), refusals);
    } else {
      EXPECT_EQ(Count("update refused"), refusals + 1);
      EXPECT_FALSE(std::filesystem::exists(Package()));
      testing_support::PumpFor(300);  // a wrongly started package would write by now
      EXPECT_FALSE(std::filesystem::exists(Record()));
    }
  }
}

// A thread plants a link to a script of its own at the package's path, over
// and over, while the package downloads: the bytes go to the file that was
// created, the link's target stays as it was, and what starts is the
// verified package.
TEST_F(UpdateOfferTest, ALinkPlantedAtThePackagePathRedirectsNothing) {
  const auto victim = Work() / "victim.sh";
  const std::string victimScript = RecordingScript("victim-ran.txt");
  testing_support::WriteFileBytes(victim, victimScript);
  ::chmod(victim.c_str(), 0700);
  ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", "slow"));

  std::atomic<bool> done{false};
  std::atomic<int> planted{0};
  std::thread planter([&] {
    // From the moment the download was asked for: the file exists by then.
    for (int i = 0; i < 20000 && !done && RequestsTo("/download/slow/") == 0; ++i) std::this_thread::yield();
    for (int i = 0; i < 1000000 && !done; ++i) {
      ::unlink(Package().c_str());
      if (::symlink(victim.c_str(), Package().c_str()) == 0) ++planted;
    }
  });
  CUpdateChecker checker;
  ASSERT_TRUE(checker.HasNewVersion());
  const BOOL started = checker.DownloadAndRun();
  done = true;
  planter.join();
  EXPECT_GT(planted.load(), 0);
  EXPECT_TRUE(started);
  EXPECT_TRUE(WaitForRecord());
  EXPECT_EQ(testing_support::ReadFileBytes(Record()), "update package ran with 0 arguments\n");
  EXPECT_EQ(testing_support::ReadFileBytes(victim), victimScript) << "the link's target was written to";
  EXPECT_FALSE(std::filesystem::exists(Work() / "victim-ran.txt"));
}

// After the package's digest was checked, another file is put under its
// name (a new file, or a rename over it), or the file itself is rewritten in
// place, same length, by a writer of the same user: what runs is still the
// checked package, and so is what a script's interpreter reads after the
// start.
TEST_F(UpdateOfferTest, APackageSwappedOrRewrittenAfterItsCheckIsNotWhatRuns) {
  enum class Change { NewFile, Rename, InPlace };
  const std::pair<Change, const char*> changes[] = {
      {Change::NewFile, "a new file in its place"},
      {Change::Rename, "renamed over it"},
      {Change::InPlace, "rewritten in place"},
  };
  for (const auto& [change, label] : changes) {
    SCOPED_TRACE(label);
    sim->Reset();
    std::filesystem::remove(Record());
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0"));
    int swaps = 0;
    std::string evilScript;
    update::SetBeforePackageStart([&](const std::string& path) {
      evilScript = RecordingScriptOfSize("swapped-ran.txt", std::filesystem::file_size(path));
      if (change == Change::InPlace) {
        swaps += RewriteInPlace(path, evilScript);
        return;
      }
      const auto evil = Work() / "evil.sh";
      testing_support::WriteFileBytes(evil, evilScript);
      ::chmod(evil.c_str(), 0700);
      if (change == Change::Rename) {
        swaps += ::rename(evil.c_str(), path.c_str()) == 0;
      } else {
        ::unlink(path.c_str());
        std::filesystem::copy_file(evil, path);
        ::chmod(path.c_str(), 0700);
        ++swaps;
      }
    });
    CUpdateChecker checker;
    ASSERT_TRUE(checker.HasNewVersion());
    EXPECT_TRUE(checker.DownloadAndRun());
    update::SetBeforePackageStart({});
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(WaitForRecord());
    EXPECT_EQ(testing_support::ReadFileBytes(Record()), "update package ran with 0 arguments\n");
    EXPECT_EQ(testing_support::ReadFileBytes(Package()), evilScript) << "the change did happen";
    EXPECT_FALSE(std::filesystem::exists(Work() / "swapped-ran.txt"));
  }
}

// A thread of the same user rewrites the package in place, same length, as
// soon as it is whole or its mode changes: whenever the rewrite lands, the
// rewritten bytes never run. Either the checked package starts, or the copy
// took the rewritten bytes and the digest refuses them.
TEST_F(UpdateOfferTest, ARewriteRacingTheCheckNeverRunsItsBytes) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    sim->Reset();
    std::filesystem::remove(Record());
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0"));
    std::atomic<bool> done{false};
    std::atomic<int> rewrites{0};
    std::thread writer([&] {
      // Until it has rewritten the file once; a file refused and gone
      // before that (it cannot be: the refusal needs the rewrite) ends it.
      for (int i = 0; i < 5000000 && rewrites == 0; ++i) {
        struct stat info {};
        if (::stat(Package().c_str(), &info) != 0) {
          if (done) break;
          std::this_thread::yield();
          continue;
        }
        const std::string bytes = testing_support::ReadFileBytes(Package());
        const bool whole = bytes.size() > 8 && bytes.ends_with("exit 0\n");
        if (whole || (info.st_mode & S_IXUSR)) {
          rewrites += RewriteInPlace(Package(), RecordingScriptOfSize("raced-ran.txt", bytes.size()));
        }
      }
    });
    CUpdateChecker checker;
    ASSERT_TRUE(checker.HasNewVersion());
    const BOOL started = checker.DownloadAndRun();
    done = true;
    writer.join();
    EXPECT_EQ(rewrites.load(), 1);
    if (started) {
      // Exactly one program started; the checked one writes this record.
      EXPECT_TRUE(WaitForRecord());
      EXPECT_EQ(testing_support::ReadFileBytes(Record()), "update package ran with 0 arguments\n");
    } else {
      EXPECT_NE(LogText().find("update refused: package digest"), std::string::npos) << LogText();
    }
    EXPECT_FALSE(std::filesystem::exists(Work() / "raced-ran.txt"));
  }
}

// The package starts with the standard descriptors only: none of the
// client's (here a file and a pipe opened without close-on-exec, as a
// library might leave them) reaches it. A script also gets its sealed copy,
// which its interpreter reads.
TEST_F(UpdateOfferTest, ThePackageStartsWithTheStandardDescriptorsOnly) {
  const int inherited = ::open("/dev/null", O_RDONLY);
  int pipeEnds[2];
  ASSERT_GE(inherited, 0);
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", "fds"));
  CUpdateChecker checker;
  ASSERT_TRUE(checker.HasNewVersion());
  EXPECT_TRUE(checker.DownloadAndRun()) << LogText();
  EXPECT_TRUE(WaitForRecord());
  for (int fd : {inherited, pipeEnds[0], pipeEnds[1]}) ::close(fd);
  // "ls -l /proc/self/fd" as the package's ls saw it: "N -> target" lines.
  std::istringstream listing(testing_support::ReadFileBytes(Work() / "update-package-fds.txt"));
  std::map<int, std::string> descriptors;
  for (std::string line; std::getline(listing, line);) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const std::size_t number = line.rfind(' ', arrow - 1) + 1;
    descriptors[std::stoi(line.substr(number, arrow - number))] = line.substr(arrow + 4);
  }
  ASSERT_TRUE(descriptors.count(0) && descriptors.count(1) && descriptors.count(2)) << listing.str();
  for (const auto& [fd, target] : descriptors) {
    if (fd <= 2) continue;
    if (fd == 3) {
      EXPECT_EQ(target.rfind("/memfd:ShipdeskSetup.exe", 0), 0u) << "descriptor 3 is the sealed copy: " << target;
      continue;
    }
    // ls's own listing of the folder.
    EXPECT_EQ(target.rfind("/proc/", 0), 0u) << "descriptor " << fd << " -> " << target;
    EXPECT_TRUE(target.ends_with("/fd")) << "descriptor " << fd << " -> " << target;
  }
  EXPECT_LE(descriptors.size(), 5u) << listing.str();
}

// Each bound ends the download: the size cap (announced, or counted as the
// bytes come when no length or a lying one is sent), the overall time limit
// for a package that trickles, the stall limit for one that never comes.
// Nothing starts, nothing stays, and the log says which bound it was.
TEST_F(UpdateOfferTest, EveryBoundEndsTheDownloadAndLeavesNothing) {
  const std::string packagePath = "/download/ShipdeskSetup.exe";
  const struct {
    const char* label;
    const char* packageCase;
    bool silent;        // the package address answers nothing
    const char* bound;  // in the log line
  } cases[] = {
      {"larger than the cap, as announced", "oversize", false, "larger than the size cap"},
      {"larger than the cap, no length", "oversize-nolength", false, "larger than the size cap"},
      {"a small length, a large chunked body", "lyinglength", false, "larger than the size cap"},
      {"a body byte every half second", "trickle", false, "over the time limit"},
      {"never a byte", "", true, "over the stall limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim->Reset();
    std::filesystem::remove(Record());
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", c.packageCase));
    if (c.silent) {
      ASSERT_TRUE(sim->Script(packagePath, "silent"));
    }
    CUpdateChecker checker;
    // Only the bound a case is about is narrow: a sanitized build may be
    // slow to send the others.
    if (std::string(c.packageCase) == "trickle") checker.m_packageLimits.timeLimit = std::chrono::seconds(3);
    if (c.silent) checker.m_packageLimits.stallLimit = std::chrono::seconds(1);
    ASSERT_TRUE(checker.HasNewVersion());
    const int lines = Count(c.bound);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(checker.DownloadAndRun());
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(RequestsTo("/download/"), 1);
    EXPECT_EQ(Count(c.bound), lines + 1) << LogText();
    EXPECT_FALSE(std::filesystem::exists(Package())) << "nothing of it is left";
    testing_support::PumpFor(200);
    EXPECT_FALSE(std::filesystem::exists(Record()));
  }
}

// The shipped deployment values trust the simulator's test key, so the
// client can be tried against it; and a reply signed for one of its
// packages verifies with exactly that key.
TEST_F(UpdateOfferTest, TheShippedProvisioningCarriesTheSimulatorsPublicKey) {
  const std::string shipped = testing_support::ReadFileBytes(SHIPDESK_BIN_DIR "/provisioning.ini");
  EXPECT_NE(shipped.find("UpdateKey=" + sim->UpdateKey()), std::string::npos) << shipped;
}

}  // namespace
