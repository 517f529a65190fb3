#pragma once
// The login dialog under test: a chosen client type, an update check that
// answers as told, and an update worker the test supplies. Screenshots go
// into the build folder for a person to look at.

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "LoginDlg.h"
#include "PumpEvents.h"
#include "Screenshots.h"
#include "platform/gui/ControlId.h"

namespace logintest {

using platform::gui::GetDlgItem;
using platform::gui::GetDlgItemAs;
using testing_support::PumpUntil;

class DialogUnderTest : public CLoginDlg {
 public:
  DialogUnderTest(BOOL bLogin, const CString& user, int type = 0) : CLoginDlg(bLogin, user), clientType(type) {}
  // The worker must have ended (PumpUntil) before the dialog goes.
  ~DialogUnderTest() override {
    if (worker.joinable()) worker.join();
  }

  int clientType;
  bool newVersion = false;
  std::atomic<int> versionQuestions{0};
  std::atomic<bool> holdVersionAnswer{false};  // the question waits (at most 10 s) while set
  std::function<void(CLoginDlg*)> updateWork;
  std::thread worker;

  QLineEdit* Account() const { return GetDlgItemAs<QLineEdit>(this, IDC_EDIT_ACCOUNT); }
  CSecureEdit* Password() const { return GetDlgItemAs<CSecureEdit>(this, IDC_EDIT_PASSWORD); }
  QPushButton* Ok() const { return GetDlgItemAs<QPushButton>(this, 1); }
  QPushButton* Cancel() const { return GetDlgItemAs<QPushButton>(this, 2); }
  // A login's buttons wait for the version answer: true once they have it
  // (enabled, or the update layout).
  bool WaitForVersionAnswer() {
    return PumpUntil([this] { return Ok()->isEnabled() || m_progress.isVisible(); });
  }
  // With holdVersionAnswer set before the show: runs `whileAsked` on this
  // thread once the question is out, then lets the answer come; true once
  // the dialog has it.
  bool AnswerVersionAfter(const std::function<void()>& whileAsked) {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (versionQuestions == 0) return;
      watch.stop();
      whileAsked();
      holdVersionAnswer = false;
    });
    watch.start(5);
    return WaitForVersionAnswer();
  }

 protected:
  int ClientType() const override { return clientType; }
  BOOL HasNewVersion() override {
    ++versionQuestions;
    for (int waited = 0; holdVersionAnswer && waited < 10000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return newVersion;
  }
  void StartUpdateWorker() override {
    if (updateWork) worker = std::thread(updateWork, this);
  }
};

inline ::testing::AssertionResult SaveScreenshot(QWidget& window, const char* name) {
  return testing_support::SaveWindowScreenshot(window, QString::fromUtf8(name));
}

}  // namespace logintest
