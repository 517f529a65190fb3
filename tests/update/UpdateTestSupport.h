#pragma once
// What the update tests share: the simulator with a provisioning file that
// points the settings at it, our version 1.0.0.0, an update folder in the
// test's working folder, and the login dialog with known machine values
// whose update check and worker are the real ones.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "OptionCtrl.h"
#include "PumpEvents.h"
#include "ShellTestSupport.h"
#include "TestLoginDlg.h"
#include "UpdateChecker.h"
#include "platform/NamedMutex.h"
#include "platform/gui/WorkerThreads.h"

namespace updatetest {

// What the stand-in package writes in its working folder when it runs.
inline constexpr char kPackageRecord[] = "update-package-ran.txt";
inline constexpr char kUpdateFolder[] = "Update";

class UpdateTest : public shelltest::SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    ApplySettings();
    std::filesystem::create_directory(folder.path() / kUpdateFolder);
    const auto runtime = folder.path() / "run";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);  // the update lock is the test's own
    platform::gui::AllowWorkers();
    // Caps the simulator's oversized packages pass and its slow one stays
    // under however busy the machine; single tests narrow them further.
    m_previousLimits = update::SetDefaultPackageLimits(TestLimits());
  }
  void TearDown() override {
    platform::gui::ShutDownWorkers();  // joins the update worker
    platform::gui::AllowWorkers();
    update::SetDefaultPackageLimits(m_previousLimits);
    update::SetBeforePackageStart({});
    SimulatedServicesTest::TearDown();
  }

  void ApplySettings() {
    COptionCtrl().SetLocalVersionInfo("1.0.0.0");
    COptionCtrl().SetPathInfo((folder.path() / "Shipdesk").c_str());  // the update folder ".\Update\"
  }
  // The provisioning file again, with `updateKey` ("" for none); the settings
  // it resets are set again.
  void ProvisionUpdateKey(const std::string& updateKey) {
    WriteProvisioning(shelltest::kRc4Key, shelltest::kClientKey, updateKey);
    ApplySettings();
  }

  static update::PackageLimits TestLimits() {
    update::PackageLimits limits;
    limits.maxBytes = 1 << 20;
    limits.timeLimit = std::chrono::seconds(60);
    limits.stallLimit = std::chrono::seconds(10);
    return limits;
  }

  std::filesystem::path Record() const { return folder.path() / kPackageRecord; }
  std::filesystem::path Package() const { return folder.path() / kUpdateFolder / "ShipdeskSetup.exe"; }
  // The detached package writes its record a moment after its start.
  bool WaitForRecord(int limitMs = 10000) const {
    return testing_support::PumpUntil([this] { return testing_support::HoldsWholeLines(Record()); }, limitMs);
  }
  static bool UpdateLockHeld() { return platform::NamedMutexExists(kUpdateMutexName); }

  update::PackageLimits m_previousLimits;

  int RequestsTo(const std::string& pathPart) const {
    int count = 0;
    for (const auto& request : sim->Requests()) count += request.target.find(pathPart) != std::string::npos;
    return count;
  }
};

// The login dialog whose update check and worker are the real ones.
class UpdatingLoginDlg : public shelltest::TestLoginDlg {
 public:
  std::function<void()> afterVersionQuestion;  // runs once the dialog has its answer

 protected:
  BOOL HasNewVersion() override {
    const BOOL answer = CLoginDlg::HasNewVersion();
    if (afterVersionQuestion) afterVersionQuestion();
    return answer;
  }
};

}  // namespace updatetest
