#include "UpdateChecker.h"

#include <fcntl.h>
#include <unistd.h>

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "AppLogger.h"
#include "CompanyHosts.h"
#include "Logger.h"
#include "LoginDlg.h"
#include "OptionCtrl.h"
#include "Provisioning.h"
#include "UpdatePackageFile.h"
#include "UpdateSignature.h"
#include "VersionReply.h"
#include "WaitDialog.h"
#include "platform/CodePage.h"
#include "platform/NamedMutex.h"
#include "platform/WindowsPath.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/OffGuiThread.h"
#include "platform/gui/QtText.h"
#include "platform/gui/WindowMessage.h"
#include "platform/gui/WorkerThreads.h"

namespace {

using namespace platform::gui;

constexpr char kCheckingForUpdate[] = "正在检测更新，请稍候。";
constexpr char kNoNewVersion[] = "未检测到新版本";

std::atomic<CWaitDialog*> g_pWaitDialog{nullptr};
std::atomic<bool> g_versionCheckRunning{false};

std::mutex g_settingsLock;  // the two below
update::PackageLimits g_defaultLimits;
std::function<void(const std::string&)> g_beforePackageStart;

// Server texts go whole into the line, a NUL included.
void LogText(const std::string& text) {
  if (g_pAppLogger) g_pAppLogger->WriteLine(4, text);
}

void LogError(const std::string& text) {
  if (g_pAppLogger) g_pAppLogger->WriteLine(1, text);
}

// The C library's decimal conversion, kept inside int (an overflowing text
// gives the nearest limit instead of undefined behaviour).
int DecimalNumber(const CString& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Splits `rest` at its first "."; without one the head is empty and the rest
// stays whole.
CString TakeHead(CString& rest) {
  const std::size_t dot = rest.find('.');
  if (dot == CString::npos) return {};
  CString head = rest.substr(0, dot);
  rest.erase(0, dot + 1);
  return head;
}

void ShowBox(const char* utf8) {
  RunOnGuiThread([utf8] { AfxMessageBox(platform::Utf8ToAnsiText(utf8), MB_OK); });
}

const char* DownloadEndText(FetchkitDescriptorEnd end) {
  switch (end) {
    case FetchkitDescriptorEnd::Complete: return "complete";
    case FetchkitDescriptorEnd::TooLarge: return "larger than the size cap";
    case FetchkitDescriptorEnd::TimedOut: return "over the time limit";
    case FetchkitDescriptorEnd::Stalled: return "over the stall limit";
    case FetchkitDescriptorEnd::Refused: return "refused address";
    case FetchkitDescriptorEnd::Failed: return "failed";
  }
  return "failed";
}

void RunBeforePackageStart(const std::string& path) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard guard(g_settingsLock);
    hook = g_beforePackageStart;
  }
  if (hook) hook(path);
}

// The check-version command's worker: the first question, then the update.
void RunVersionCheckCommand() {
  CUpdateChecker checker;
  switch (checker.AskForNewVersion()) {
    case update::VersionAnswer::Newer:
      UpdateCheckThreadProc(nullptr);
      break;
    case update::VersionAnswer::NotNewer:
      ShowBox(kNoNewVersion);
      break;
    case update::VersionAnswer::NoAnswer:
      LogError("update check failed: the version service gave no readable answer");
      ShowBox(kUpdateFailedText);
      break;
  }
}

}  // namespace

namespace update {

int DownloadPercent(double total, double now) {
  if (!(total > 0) || !(now > 0)) return 0;  // NaN too
  return static_cast<int>(std::min(100.0, std::floor(now * 100.0 / total)));
}

void SetWaitDialog(CWaitDialog* dialog) { g_pWaitDialog = dialog; }

PackageLimits SetDefaultPackageLimits(const PackageLimits& limits) {
  std::lock_guard guard(g_settingsLock);
  return std::exchange(g_defaultLimits, limits);
}

PackageLimits DefaultPackageLimits() {
  std::lock_guard guard(g_settingsLock);
  return g_defaultLimits;
}

void StartVersionCheckCommand() {
  if (g_versionCheckRunning.exchange(true)) {
    LogText("update check already running: the command is ignored");
    return;
  }
  const bool started = StartWorker([] {
    RunVersionCheckCommand();
    g_versionCheckRunning = false;
  });
  if (!started) g_versionCheckRunning = false;
}

bool VersionCheckCommandRunning() { return g_versionCheckRunning; }

void SetBeforePackageStart(std::function<void(const std::string& packagePath)> hook) {
  std::lock_guard guard(g_settingsLock);
  g_beforePackageStart = std::move(hook);
}

}  // namespace update

CUpdateChecker::CUpdateChecker(CLoginDlg* pWnd) : m_pWnd(pWnd) {}

BOOL CUpdateChecker::HasNewVersion() { return AskForNewVersion() == update::VersionAnswer::Newer ? TRUE : FALSE; }

update::VersionAnswer CUpdateChecker::AskForNewVersion() {
  // An unreadable reply, a refusal or one without a version answers nothing,
  // whatever our own version says.
  if (!QueryServerVersion() || m_strServerVersion.empty()) return update::VersionAnswer::NoAnswer;
  return CompareVersion(GetLocalVersion(), GetServerVersion()) == 0 ? update::VersionAnswer::Newer
                                                                    : update::VersionAnswer::NotNewer;
}

BOOL CUpdateChecker::QueryServerVersion() {
  const CString address = COptionCtrl::GetOptionData().GetUpdateClientUrl();
  const std::chrono::milliseconds limit = m_queryTimeLimit;
  char* reply = nullptr;
  // The GUI thread never waits on the network: its events go on meanwhile.
  const bool ran = RunOffGuiThread([&] {
    CFetchkit fetch;
    fetch.SetTimeLimit(limit);
    fetch.DoGet(address.c_str(), &reply, nullptr, false, false);
  });
  if (!ran || !reply || !*reply) {
    CFetchkit::ReleaseResponse(&reply);
    return FALSE;
  }
  VERSION_OFFER offer;
  if (ReadVersionReply(reply, offer)) {
    m_strServerVersion = offer.version;
    m_strPackageUrl = offer.packageUrl;
    m_strPackageDigest = offer.digest;
    m_strSignedVersion = offer.signedVersion;
    m_strSignature = offer.signature;
  }
  CFetchkit::ReleaseResponse(&reply);
  return TRUE;
}

CString CUpdateChecker::GetLocalVersion() const { return COptionCtrl::GetOptionData().GetLocalVersion(); }

CString CUpdateChecker::GetServerVersion() const { return m_strServerVersion; }

int CUpdateChecker::CompareVersion(const CString& local, const CString& server) {
  if (local.empty()) return 0;
  if (server.empty()) return 1;
  int localNumbers[3];
  int serverNumbers[3];
  ParseVersion(local, localNumbers[0], localNumbers[1], localNumbers[2]);
  ParseVersion(server, serverNumbers[0], serverNumbers[1], serverNumbers[2]);
  for (int part = 0; part < 3; ++part) {
    if (serverNumbers[part] > localNumbers[part]) {
      m_nResult = part;
      return 0;
    }
    if (serverNumbers[part] != localNumbers[part]) return 1;
  }
  return 1;
}

void CUpdateChecker::ParseVersion(const CString& text, int& major, int& minor, int& build) {
  CString rest = text;
  const CString majorText = TakeHead(rest);
  const CString minorText = TakeHead(rest);
  const std::size_t dot = rest.find('.');
  const CString buildText = dot == CString::npos ? rest : rest.substr(0, dot);
  major = DecimalNumber(majorText);
  minor = DecimalNumber(minorText);
  build = DecimalNumber(buildText);
}

void CUpdateChecker::CheckAndUpdate() {
  const update::VersionAnswer answer = AskForNewVersion();
  if (answer != update::VersionAnswer::Newer) {
    if (answer == update::VersionAnswer::NoAnswer) {
      LogError("update check failed: the version service gave no readable answer");
    }
    // The dialog already shows its update layout and needs a way out.
    if (m_pWnd) {
      m_pWnd->ShowUpdateFailed();
    } else {
      ShowBox(answer == update::VersionAnswer::NotNewer ? kNoNewVersion : kUpdateFailedText);
    }
    return;
  }
  CWaitDialog* wait = m_pWnd ? nullptr : g_pWaitDialog.load();
  if (wait) ShowWaitMessage(*wait, platform::Utf8ToAnsiText(kCheckingForUpdate));
  const BOOL started = DownloadAndRun();
  if (wait && wait->GetSafeHwnd()) wait->PostMessage(WM_CLOSE);
  if (started) {
    // The login dialog ends as cancelled, and with it the program.
    if (m_pWnd) SendMessage(m_pWnd, WM_COMMAND, IDCANCEL);
    return;
  }
  // A newer version exists but did not start: that is no "no new version".
  if (!m_pWnd) ShowBox(kUpdateFailedText);
}

BOOL CUpdateChecker::DownloadAndRun() {
  if (FetchVerifyAndStart()) return TRUE;
  if (m_pWnd) m_pWnd->ShowUpdateFailed();
  return FALSE;
}

bool CUpdateChecker::FetchVerifyAndStart() {
  const CString name = update::PackageFileName(m_strPackageUrl);
  const QUrl address(platform::gui::AnsiToQString(m_strPackageUrl), QUrl::StrictMode);
  if (m_strPackageUrl.empty()) {
    LogError("update failed: the version reply names no package");
    return false;
  }
  if (name.empty() || !IsCompanyAddress(address)) {
    LogError("update refused: package address not a plain file on a company host: " + m_strPackageUrl);
    return false;
  }
  if (m_strPackageDigest.empty()) {
    LogError("update refused: the version reply carries no package digest");
    return false;
  }
  const update::OfferCheck check = update::VerifyOffer(CProvisioning::Get().UpdateKey(), m_strSignedVersion, name,
                                                       m_strPackageDigest, m_strSignature);
  if (check != update::OfferCheck::Signed) {
    LogError(std::string("update refused: ") + update::OfferCheckText(check) + " (version " + m_strSignedVersion +
             ", package " + name + ")");
    return false;
  }

  const CString updateFolder = COptionCtrl::GetOptionData().GetUpdatePath();
  const std::string folder = platform::NativePath(updateFolder);
  update::PackageFile package;
  std::string why;
  if (!package.Create(folder, name, why)) {
    LogError("update failed: " + why);
    return false;
  }
  // The address as parsed above, so the transfer goes where the check looked.
  const CString checkedAddress = address.toString(QUrl::FullyEncoded).toStdString();
  const FetchkitDescriptorResult download = FetchkitDownloadToDescriptor(
      {checkedAddress.c_str(), package.Descriptor(), m_packageLimits.maxBytes, m_packageLimits.timeLimit,
       m_packageLimits.stallLimit, DownloadProgress, m_pWnd});
  bool started = false;
  if (download.end != FetchkitDescriptorEnd::Complete || download.bytes == 0) {
    LogError(std::string("update failed: the package download ") + DownloadEndText(download.end) + " (status " +
             std::to_string(download.httpStatus) + ", " + std::to_string(download.bytes) + " bytes, cap " +
             std::to_string(m_packageLimits.maxBytes) + ") from " + m_strPackageUrl);
  } else if (!package.FinishWriting(why) || !package.Seal(m_packageLimits.maxBytes, why)) {
    LogError("update failed: " + why);
  } else if (const std::string digest = package.Sha256(); digest != m_strPackageDigest) {
    LogError("update refused: package digest " + digest + " is not the signed " + m_strPackageDigest);
  } else {
    RunBeforePackageStart(folder + name);
    if (!package.Start(why)) {
      LogError("update failed: the package could not be started: " + why);
    } else {
      LogText("update package started: " + folder + name + " (version " + m_strSignedVersion + ")");
      started = true;
    }
  }
  // What was not started is not left behind to be run later.
  if (!started) package.Remove();
  return started;
}

void CUpdateChecker::ClearFolder(const CString& folder) {
  const std::string path = platform::NativePath(folder);
  const std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return;
  // The folder itself is never a link followed.
  const int fd = ::open(path.substr(0, end + 1).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  update::ClearFolderAt(fd);
  ::close(fd);
}

int CUpdateChecker::DownloadProgress(void* progressData, double downloadTotal, double downloadNow, double,
                                     double) {
  if (ShuttingDown()) return 1;  // the program is ending: no one waits for the package
  if (auto* dialog = static_cast<CLoginDlg*>(progressData)) {
    SendMessage(&dialog->m_progress, PBM_SETPOS, static_cast<WPARAM>(update::DownloadPercent(downloadTotal, downloadNow)));
  }
  return 0;
}

UINT UpdateCheckThreadProc(CLoginDlg* pWnd) {
  // Held until the road ends (or the process does); a start meanwhile
  // finds it and refuses. It is only a marker: nothing waits on it.
  const platform::NamedMutexHolder updating(kUpdateMutexName);
  CUpdateChecker checker(pWnd);
  checker.CheckAndUpdate();
  return 0;
}

BOOL DownloadFileByGet(const CString& url, const CString& filePath, FETCHKIT_PROGRESS_FUNC progress,
                       void* progressData) {
  CFetchkit fetch;
  return fetch.DownloadFile_Get(url.c_str(), platform::NativePath(filePath).c_str(), progress, progressData) ? TRUE
                                                                                                            : FALSE;
}
