#pragma once
// What the shell tests share: a fresh working folder with the application log
// in it, message boxes recorded instead of shown, and the simulator program
// with a provisioning file that points the settings at it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AppLogger.h"
#include "Logger.h"
#include "OptionTesting.h"
#include "SimulatorProcess.h"
#include "WorkFolder.h"
#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"

// The settings record's private setters, for addresses no provisioning value
// reaches (the login-type list).
struct COptionDataTestAccess {
  static void SetLoginTypeUrl(const char* url) { COptionCtrl::GetOptionData().SetLoginTypeUrl(url); }
};

namespace shelltest {

inline constexpr char kRc4Key[] = "qmvtrzkpwha";
inline constexpr char kClientKey[] = "Sd7kQ2mX9pLw4RtZ8vNc3HyB6jFa1UeG5oKs0iTq";

// The service paths the client posts to, as the default service addresses name them.
inline constexpr char kLoginPath[] = "/cus_order/l_in_khd_cust.php";
inline constexpr char kLoginTypesPath[] = "/cus_order/login_types.php";
inline constexpr char kPermissionPath[] = "/Auth/UI5/additionApp/macverify.action";
inline constexpr char kUpdatePath[] = "/Auth/UI5/additionApp/updateUserMac.action";

inline std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

inline std::string Md5Hex(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

// A working folder with the application log and message-box recording.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger = std::make_unique<CLogger>();
    logger->SetDir(folder.path().string());
    logger->SetName("app", 1);
    g_pAppLogger = logger.get();
    platform::gui::SetApplicationTitle(Ansi("蕨谷寄件助手"));
    platform::gui::SetMessageBoxHandler([this](const platform::gui::MessageBoxRequest& request) {
      boxes.push_back(request);
      return platform::gui::IDOK;
    });
  }
  void TearDown() override {
    platform::gui::SetMessageBoxHandler({});
    g_pAppLogger = nullptr;
    logger.reset();
  }

  // Lines of the log without their "[XX]date time " head, as "XX message".
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::stringstream text(testing_support::ReadFileBytes(folder.path() / "app.log"));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t close = line.find(']');
      if (line.size() < close + 21) continue;
      lines.push_back(line.substr(1, close - 1) + " " + line.substr(close + 21));
    }
    return lines;
  }
  std::string LogText() const { return testing_support::ReadFileBytes(folder.path() / "app.log"); }

  testing_support::WorkFolder folder;
  std::unique_ptr<CLogger> logger;
  std::vector<platform::gui::MessageBoxRequest> boxes;
};

// ShellTest with the simulator: one program per test suite, reset before
// each test, the settings reading a provisioning file that points at it.
class SimulatedServicesTest : public ShellTest {
 protected:
  static void SetUpTestSuite() {
    sim = new simtest::SimulatorProcess();
    provisioning = new testing_support::WorkFolder();
  }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
    delete provisioning;
    provisioning = nullptr;
    ::unsetenv("SHIPDESK_PROVISIONING");
    OptionTestingResetProcessState();
  }
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(sim->Running()) << "the simulator did not report its port";
    sim->Reset();
    WriteProvisioning(kRc4Key, kClientKey, sim->UpdateKey());
    ::setenv("FETCHKIT_STALL_SECONDS", "2", 1);
  }
  void TearDown() override {
    ::unsetenv("FETCHKIT_STALL_SECONDS");
    ShellTest::TearDown();
  }

  // Both service hosts at the simulator; keys as given ("" leaves one out).
  void WriteProvisioning(const std::string& rc4Key, const std::string& clientKey, const std::string& updateKey = {}) {
    std::string text = "[Provisioning]\r\nAuthServer=" + sim->HostPort() + "\r\nOrderServer=" + sim->HostPort() +
                       "\r\nValidationToken=LoopbackToken016\r\n";
    if (!rc4Key.empty()) text += "Rc4Key=" + rc4Key + "\r\n";
    if (!clientKey.empty()) text += "ClientKey=" + clientKey + "\r\n";
    if (!updateKey.empty()) text += "UpdateKey=" + updateKey + "\r\n";
    const auto file = provisioning->path() / "provisioning.ini";
    testing_support::WriteFileBytes(file, text);
    ::setenv("SHIPDESK_PROVISIONING", file.c_str(), 1);
    OptionTestingResetProcessState();
  }

  static inline simtest::SimulatorProcess* sim = nullptr;
  static inline testing_support::WorkFolder* provisioning = nullptr;
};

}  // namespace shelltest
