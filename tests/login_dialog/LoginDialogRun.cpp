// shipdesk-login-dialog: the login dialog alone, against the service
// simulator, for a person to try and look at.
//
//   shipdesk-login-dialog [--unlock] [--user NAME] [--client-type N]
//                         [--use-provisioning] [--offer-update] [--screenshot FILE]
//
// Without --use-provisioning it starts the simulator program on a free
// loopback port and points the settings at it; sign in with demo / demo1234.
// The dialog runs as the program's own version, so the simulator offers no
// update; with --offer-update it announces a newer version, and the dialog
// downloads and starts the simulator's update package, as the client would.
// With it, the settings follow provisioning.ini beside the program (the
// simulator's default ports: start `shipdesk-simulator` first).
// --screenshot saves the dialog as it first appears and quits (works on a
// machine without a display with QT_QPA_PLATFORM=offscreen).
// Prints IDOK with the session, or IDCANCEL, when the dialog closes.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "LoginDlg.h"
#include "OptionCtrl.h"
#include "Resources.h"
#include "SimulatorProcess.h"
#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WorkerThreads.h"

// The login-type list's address comes from no provisioning value; the
// simulator serves it beside the login.
struct COptionDataTestAccess {
  static void SetLoginTypeUrl(const std::string& url) { COptionCtrl::GetOptionData().SetLoginTypeUrl(url.c_str()); }
};

namespace {

// Newer than any version this project gives itself.
constexpr char kNewerVersion[] = "99.0.0.0";

class RunDialog : public CLoginDlg {
 public:
  RunDialog(BOOL login, const CString& user, int clientType) : CLoginDlg(login, user), m_clientType(clientType) {}

 protected:
  int ClientType() const override { return m_clientType < 0 ? CLoginDlg::ClientType() : m_clientType; }

 private:
  int m_clientType;
};

struct Options {
  bool unlock = false;
  std::string user;  // UTF-8
  int clientType = -1;
  bool useProvisioning = false;
  bool offerUpdate = false;
  QString screenshot;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--unlock") {
      options.unlock = true;
    } else if (option == "--use-provisioning") {
      options.useProvisioning = true;
    } else if (option == "--offer-update") {
      options.offerUpdate = true;
    } else if (option == "--user" && hasValue) {
      options.user = argv[++i];
    } else if (option == "--client-type" && hasValue) {
      options.clientType = std::atoi(argv[++i]);
    } else if (option == "--screenshot" && hasValue) {
      options.screenshot = QString::fromLocal8Bit(argv[++i]);
    } else {
      return false;
    }
  }
  return true;
}

// The provisioning beside the program with both service hosts at `hostPort`.
bool PointProvisioningAt(const std::string& hostPort, const QTemporaryDir& folder) {
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/provisioning.ini");
  const QString file = folder.filePath(QStringLiteral("provisioning.ini"));
  if (QFileInfo::exists(beside) && !QFile::copy(beside, file)) return false;
  {
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Provisioning/AuthServer"), QString::fromStdString(hostPort));
    settings.setValue(QStringLiteral("Provisioning/OrderServer"), QString::fromStdString(hostPort));
  }
  return ::setenv("SHIPDESK_PROVISIONING", QFile::encodeName(file).constData(), 1) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: shipdesk-login-dialog [--unlock] [--user NAME] [--client-type N] [--use-provisioning] "
                 "[--offer-update] [--screenshot FILE]\n");
    return 2;
  }

  std::unique_ptr<simtest::SimulatorProcess> simulator;
  QTemporaryDir provisioning;
  if (!options.useProvisioning) {
    simulator = std::make_unique<simtest::SimulatorProcess>();
    if (!simulator->Running() || !provisioning.isValid() || !PointProvisioningAt(simulator->HostPort(), provisioning)) {
      std::fprintf(stderr, "shipdesk-login-dialog: the simulator did not start\n");
      return 1;
    }
    COptionDataTestAccess::SetLoginTypeUrl(simulator->BaseUrl() + "/cus_order/login_types.php");
    if (options.offerUpdate && !simulator->OfferUpdate(kNewerVersion)) {
      std::fprintf(stderr, "shipdesk-login-dialog: the simulator took no update offer\n");
      return 1;
    }
    std::printf("simulator at %s; demo account: demo / demo1234\n", simulator->BaseUrl().c_str());
    std::fflush(stdout);
  }
  platform::gui::SetApplicationTitle(LoadStringResource(AFX_IDS_APP_TITLE));
  COptionCtrl().SetLocalVersionInfo(SHIPDESK_PROGRAM_VERSION);

  RunDialog dialog(options.unlock ? FALSE : TRUE, platform::Utf8ToAnsiText(options.user), options.clientType);
  if (!options.screenshot.isEmpty()) {
    dialog.show();
    QTimer::singleShot(0, [&] {
      const bool saved = dialog.grab().save(options.screenshot);
      std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(options.screenshot));
      dialog.done(platform::gui::IDCANCEL);
    });
  }
  const int result = dialog.DoModal();
  if (result == platform::gui::IDOK) {
    std::printf("IDOK user=%s session=%s account=%s\n", platform::AnsiToUtf8Text(dialog.GetUserName()).c_str(),
                dialog.GetSessionId().c_str(), dialog.GetAccountId().c_str());
  } else {
    std::printf("IDCANCEL\n");
  }
  // As the client's exit: workers still out (the version question) are let
  // go and joined before the application object goes.
  platform::gui::ShutDownWorkers();
  return 0;
}
