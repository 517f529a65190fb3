#pragma once
// The window an update started from shows it in: the login dialog. It shows
// the download's progress and a failure, and is closed once the new version
// runs. Called from the update worker; each call returns once the window has
// changed.

class CUpdateWindow {
 public:
  virtual ~CUpdateWindow() = default;

  virtual void ShowUpdateFailed() = 0;
  // The share of the package downloaded, 0..100.
  virtual void ShowDownloadPercent(int percent) = 0;
  // The new version runs: the window ends as cancelled, and with it the program.
  virtual void CloseAfterUpdateStart() = 0;
};
