#pragma once
// CUpdateChecker: asks the company's version service for the newest client
// version, compares it with the running program's and, when a newer one is
// offered, downloads the update package into the update folder and starts
// it; the client then closes itself. The login dialog asks HasNewVersion
// once it is on screen and, on yes, runs UpdateCheckThreadProc on a worker,
// which holds the "Program Update" lock for the whole road so that a second
// start meanwhile refuses to run.
//
// Downloaded code runs only when the offer is the company's: the version
// reply is signed with the provisioned update key (UpdateSignature.h), the
// package address is http or https on one of the company's hosts, the file
// name taken from it is a plain name, and the file's SHA-256 is the signed
// digest. The file is created and written through one descriptor, copied
// into a sealed in-memory file, and hashed and started from that copy
// (UpdatePackageFile.h), within a size cap, an overall time limit and a
// stall limit. Every version question runs off the GUI thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "Fetchkit.h"
#include "VersionReply.h"
#include "platform/WinTypes.h"

class CLoginDlg;
class CWaitDialog;

// The named lock an update holds; start-up refuses to run while it is held.
inline constexpr char kUpdateMutexName[] = "Program Update";
// What the user is told when an update or the question before it failed.
inline constexpr char kUpdateFailedText[] = "更新失败，请联系蕨谷软件支持部门。。";

namespace update {

// What the version service said about a newer client.
enum class VersionAnswer { Newer, NotNewer, NoAnswer };

// The bounds of a package download. The dialog leaves its update state
// within timeLimit (plus the version question's own limit and the hash).
struct PackageLimits {
  std::uint64_t maxBytes = 256ull << 20;                    // 256 MiB
  std::chrono::milliseconds timeLimit = std::chrono::minutes(10);
  std::chrono::seconds stallLimit = std::chrono::seconds(60);  // without a byte
};

// The limits every new CUpdateChecker starts with (tests narrow them);
// returns the previous ones.
PackageLimits SetDefaultPackageLimits(const PackageLimits& limits);
PackageLimits DefaultPackageLimits();

}  // namespace update

class CUpdateChecker {
 public:
  // pWnd: the login dialog that shows progress and failure and is closed
  // after a successful start; null for a check without a window.
  explicit CUpdateChecker(CLoginDlg* pWnd = nullptr);

  // TRUE when the service answered with a version newer than ours.
  BOOL HasNewVersion();
  // Newer or NotNewer when a readable reply came; NoAnswer when none came,
  // or one that could not be read or refused the question.
  update::VersionAnswer AskForNewVersion();
  // TRUE when a reply arrived, even one that could not be read; a readable
  // one fills the server version, package address, digest and signature.
  // The request runs off the GUI thread (whose events go on meanwhile).
  BOOL QueryServerVersion();
  CString GetLocalVersion() const;
  CString GetServerVersion() const;
  // 0 when the server's version is newer, 1 otherwise; m_nResult tells which
  // number decided (0 major, 1 minor, 2 build).
  int CompareVersion(const CString& local, const CString& server);
  // Major, minor and build of "a.b.c[.d...]" (each number before the first
  // "." of what is left; see the table in the tests).
  static void ParseVersion(const CString& text, int& major, int& minor, int& build);

  // The worker's body: check again, download, start, close the dialog.
  void CheckAndUpdate();
  // TRUE when the offer was signed and the package downloaded, verified and
  // started. Otherwise nothing runs, the file is gone, the failure is logged
  // and shown on the window (when there is one).
  BOOL DownloadAndRun();
  // Deletes every file directly in the folder (a Windows-style path ending
  // in a backslash); sub-folders stay; failures are ignored.
  static void ClearFolder(const CString& folder);
  // Fetchkit's progress function: moves the login dialog's progress bar
  // (progressData) to the percentage downloaded. Stops the transfer only
  // when the program is shutting down.
  static int DownloadProgress(void* progressData, double downloadTotal, double downloadNow, double uploadTotal,
                              double uploadNow);

  CString m_strUnused;  // kept empty
  CString m_strServerVersion;
  CString m_strPackageUrl;
  int m_nResult = 0;
  CLoginDlg* m_pWnd;
  CString m_strPackageDigest;  // SHA-256 of the package, 64 lower-case hex digits
  std::string m_strSignedVersion;  // the version as received (UTF-8), as signed
  std::string m_strSignature;      // Base64 of the offer's signature, as received
  // Longest wait for the version reply, however slowly it trickles in (the
  // login dialog waits for it).
  std::chrono::milliseconds m_queryTimeLimit{std::chrono::seconds(30)};
  update::PackageLimits m_packageLimits = update::DefaultPackageLimits();

 private:
  // DownloadAndRun without the report: TRUE once the verified package runs.
  bool FetchVerifyAndStart();
};

// The worker thread's entry (started with the login dialog, or null): holds
// the update lock while a CUpdateChecker runs CheckAndUpdate. Returns 0.
UINT UpdateCheckThreadProc(CLoginDlg* pWnd);

// A GET of the address into the file (created or truncated), on a fresh
// request object; the result of CFetchkit::DownloadFile_Get.
BOOL DownloadFileByGet(const CString& url, const CString& filePath, FETCHKIT_PROGRESS_FUNC progress,
                       void* progressData);

// Pieces of the road, for the tests and the fuzz target.
namespace update {

// Percentage of `now` in `total`, truncated, 0..100; 0 while the total is unknown.
int DownloadPercent(double total, double now);

// The shared wait dialog a check without a window shows.
void SetWaitDialog(CWaitDialog* dialog);

// The server menu's check-version command: the question and, on a newer
// version, the update without a window, all on a worker, so the window
// never waits; one at a time (a second command meanwhile is ignored). It
// says "未检测到新版本" only when the service answered that no newer version
// exists; a failed question or update shows kUpdateFailedText.
void StartVersionCheckCommand();
// True while a check-version command runs.
bool VersionCheckCommandRunning();

// Test seam: runs between the package's digest check and its start, with
// the path the package was created at.
void SetBeforePackageStart(std::function<void(const std::string& packagePath)> hook);

}  // namespace update
