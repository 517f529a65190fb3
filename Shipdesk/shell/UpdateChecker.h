#pragma once
// CUpdateChecker: asks the company's version service for the newest client
// version, compares it with the running program's and, when a newer one is
// offered, downloads the update package into the update folder and starts
// it; the client then closes itself. The login dialog asks HasNewVersion
// once it is on screen and, on yes, runs UpdateCheckThreadProc on a worker,
// which holds the "Program Update" lock for the whole road so that a second
// start meanwhile refuses to run.
//
// Downloaded code runs only when it is what the version service announced:
// the package address is http or https on one of the company's hosts, the
// file name taken from it is a plain name, and the file's SHA-256 equals the
// digest of the version reply. It is made executable for the user only and
// started with an argument list, never through a shell.

#include <chrono>

#include "Fetchkit.h"
#include "VersionReply.h"
#include "platform/WinTypes.h"

class CLoginDlg;
class CWaitDialog;

// The named lock an update holds; start-up refuses to run while it is held.
inline constexpr char kUpdateMutexName[] = "Program Update";

class CUpdateChecker {
 public:
  // pWnd: the login dialog that shows progress and failure and is closed
  // after a successful start; null for a check without a window.
  explicit CUpdateChecker(CLoginDlg* pWnd = nullptr);

  // TRUE when the service answered with a version newer than ours.
  BOOL HasNewVersion();
  // TRUE when a reply arrived, even one that could not be read; a readable
  // one fills the server version, package address and digest.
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
  // TRUE when the package was downloaded, verified and started.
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
  // Longest wait for the version reply, however slowly it trickles in (the
  // login dialog waits for it). The package download has no such limit: its
  // progress shows.
  std::chrono::milliseconds m_queryTimeLimit{std::chrono::seconds(30)};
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
// SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
CString FileSha256(const std::string& path);

// The shared wait dialog a check without a window shows.
void SetWaitDialog(CWaitDialog* dialog);

}  // namespace update
