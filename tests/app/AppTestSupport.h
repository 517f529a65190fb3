#pragma once
// The whole client in the test process: theApp started against the service
// simulator program, signing in with the demo account through the login
// dialog hook, in a fresh working folder with a runtime folder of its own
// (so the single-instance socket and the update lock are private to the
// test).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DemoRun.h"
#include "Fetchkit.h"
#include "FVGroupApp.h"
#include "FVGroupDoc.h"
#include "FVGroupView.h"
#include "LoginDlg.h"
#include "MainFrame.h"
#include "OptionTesting.h"
#include "PumpEvents.h"
#include "Resources.h"
#include "SimulatorProcess.h"
#include "platform/gui/ControlId.h"
#include "WorkFolder.h"
#include "platform/CodePage.h"
#include "platform/gui/LastInput.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/NotifyIcon.h"
#include "platform/gui/QtText.h"
#include "platform/gui/SingleInstance.h"

namespace apptest {

using testing_support::PumpFor;
using testing_support::PumpUntil;

inline std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// What a second start of the program answers (whether it should end),
// asked from a thread of its own, as from another process, while this
// thread keeps handling events. An ending instance is waited for at most
// `endingWait`.
inline bool SecondStart(std::chrono::milliseconds endingWait = std::chrono::seconds(10)) {
  std::atomic<bool> finished{false};
  bool found = false;
  std::thread asker([&] {
    found = platform::gui::AskRunningInstanceToShow(LoadStringResource(IDS_PRODUCT_TITLE), endingWait);
    finished = true;
  });
  PumpUntil([&] { return finished.load(); }, 15000);
  asker.join();
  return found;
}

// Points the settings at `sim` and gives the process a private runtime folder.
inline void UsePrivateWorld(const simtest::SimulatorProcess& sim, const std::filesystem::path& folder) {
  const auto runtime = folder / "run";
  std::filesystem::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const auto provisioning = folder / "provisioning.ini";
  testing_support::WriteFileBytes(provisioning, "[Provisioning]\r\nAuthServer=" + sim.HostPort() +
                                                    "\r\nOrderServer=" + sim.HostPort() +
                                                    "\r\nValidationToken=LoopbackToken016\r\nUpdateKey=" +
                                                    sim.UpdateKey() + "\r\n");
  ::setenv("SHIPDESK_PROVISIONING", provisioning.c_str(), 1);
  // A keep-alive that never answers gives up soon.
  ::setenv("FETCHKIT_STALL_SECONDS", "2", 1);
  OptionTestingResetProcessState();
}

class ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim = new simtest::SimulatorProcess(); }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(sim->Running()) << "the simulator did not report its port";
    sim->Reset();
    UsePrivateWorld(*sim, m_work.path());
    g_nOpenDocuments = 0;
    g_bFirstView = 1;
    platform::gui::SetMessageBoxHandler([this](const platform::gui::MessageBoxRequest& request) {
      boxes.push_back(request);
      return boxAnswer;
    });
    SignInWith("demo", "demo1234");
    // Offscreen there is no desktop; these tests play one with a tray.
    platform::gui::SetNotificationAreaForTesting(true);
  }

  void TearDown() override {
    if (m_started) Exit();
    theApp.SetLoginDialogHook({});
    platform::gui::SetMessageBoxHandler({});
    platform::gui::SetInputClockForTesting(0, 0);
    platform::gui::SetNotificationAreaForTesting(std::nullopt);
    ::unsetenv("FETCHKIT_STALL_SECONDS");
  }

  // Every login dialog from now on: counted, then answered with this account.
  void SignInWith(std::string user, std::string password) {
    theApp.SetLoginDialogHook([this, user, password](CLoginDlg& dialog) {
      ++loginDialogs;
      if (onLoginDialog) onLoginDialog(dialog);
      SignIn(dialog, user.c_str(), password.c_str());
    });
  }
  void CancelLogins() {
    theApp.SetLoginDialogHook([this](CLoginDlg& dialog) {
      ++loginDialogs;
      if (onLoginDialog) onLoginDialog(dialog);
      ClickWhenEnabled(platform::gui::GetDlgItemAs<QPushButton>(&dialog, platform::gui::IDCANCEL));
    });
  }

  BOOL Start() {
    m_started = true;
    return theApp.InitInstance();
  }
  int Exit() {
    m_started = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int code = theApp.ExitInstance();
    // The exit stopped every transfer of the process, the test's own talk
    // to the simulator included; the process goes on as a new one would.
    CFetchkit::SetShuttingDown(false);
    return code;
  }
  // Started and showing the home page in its first tab.
  bool StartAtHome() { return Start() && WaitForHomePage(); }

  CMainFrame* Frame() const { return theApp.GetMainFrame(); }
  QTabWidget* Tabs() const { return Frame()->GetTabs(); }
  std::string TabLabel(int index) const { return platform::gui::QStringToAnsi(Tabs()->tabText(index)); }

  bool WaitForHomePage() {
    return PumpUntil(
        [this] {
          CFVGroupView* view = Frame() ? Frame()->GetActiveView() : nullptr;
          return view && view->GetHtmlDocument2() && view->GetReadyState() == READYSTATE_COMPLETE &&
                 TabLabel(Tabs()->currentIndex()) == Ansi("寄件门户");
        },
        30000);
  }

  // Requests to `path` in the simulator's log.
  std::vector<simtest::SimRequest> RequestsTo(const std::string& path) const {
    std::vector<simtest::SimRequest> found;
    for (const auto& request : sim->Requests()) {
      if (request.target.compare(0, path.size(), path) == 0) found.push_back(request);
    }
    return found;
  }

  // How often `part` stands in `text`.
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
  // Every log file of the run (the application's, the user's), as UTF-8.
  std::string AppLog() const {
    std::string text;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(m_work.path() / "log", error))
      text += platform::AnsiToUtf8Text(testing_support::ReadFileBytes(file.path()));
    return text;
  }
  std::string ConfigFile() const { return platform::AnsiToUtf8Text(testing_support::ReadFileBytes(m_work.path() / "FvOption.cfg")); }

  static inline simtest::SimulatorProcess* sim = nullptr;
  testing_support::WorkFolder m_work;
  std::vector<platform::gui::MessageBoxRequest> boxes;
  int boxAnswer = platform::gui::IDOK;
  int loginDialogs = 0;
  std::function<void(CLoginDlg&)> onLoginDialog;

 private:
  bool m_started = false;
};

}  // namespace apptest
