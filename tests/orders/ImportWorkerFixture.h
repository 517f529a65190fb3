#pragma once
// The import worker on its own thread, started as the program starts it,
// with a host that records what the worker asks of the application and its
// main frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "OrderImport.h"
#include "OrderJson.h"
#include "PumpEvents.h"
#include "SheetFixtures.h"
#include "SheetReadBudget.h"
#include "platform/CodePage.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/WorkerThreads.h"

namespace importtest {

using testing_support::PumpUntil;

// Every call in order, as "name" or "name:argument".
class RecordingHost : public CImportHost {
 public:
  bool AskSheetPath(CString& path) override {
    Add("ask");
    return platform::gui::GetOpenFileNameForWorker({kOrderSheetFilter}, path);
  }
  void SetProgressTimer(bool running) override { Add(running ? "timer:on" : "timer:off"); }
  void ShowWaitMessage(const CString& text) override { Add("wait:" + platform::AnsiToUtf8Text(text)); }
  void CloseWaitDialog() override { Add("close"); }
  void ClearImporting() override {
    Add("clear");
    importing = 0;
  }
  void SetImportResult(const CString& text) override {
    Add(text.empty() ? "result:" : "result:set");
    std::lock_guard guard(m_lock);
    m_result = text;
  }
  void SendImportDone() override {
    std::lock_guard guard(m_lock);
    m_calls.push_back("done");
    m_resultAtDone = m_result;
  }
  void LogText(const CString& text) override { Add("log:" + platform::AnsiToUtf8Text(text)); }
  void ShowImportFailed(const CString& message) override { Add("failed:" + platform::AnsiToUtf8Text(message)); }
  // True from the `stopAt`-th question on (0: never).
  bool StopRequested() override { return stopAt > 0 && ++stopQuestions >= stopAt; }

  std::vector<std::string> Calls() {
    std::lock_guard guard(m_lock);
    return m_calls;
  }
  std::string ResultAtDone() {
    std::lock_guard guard(m_lock);
    return m_resultAtDone;
  }
  std::atomic<int> importing{1};
  std::atomic<int> stopAt{0};
  std::atomic<int> stopQuestions{0};
  std::atomic<bool> ended{false};

 private:
  void Add(std::string call) {
    std::lock_guard guard(m_lock);
    m_calls.push_back(std::move(call));
  }
  std::mutex m_lock;
  std::vector<std::string> m_calls;
  CString m_result;
  CString m_resultAtDone;
};

// The file dialog the worker has the GUI thread show, once it is up.
inline QFileDialog* WaitForFileDialog() {
  QFileDialog* dialog = nullptr;
  PumpUntil([&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<QFileDialog*>(window); found && found->isVisible()) dialog = found;
    }
    return dialog != nullptr;
  });
  return dialog;
}

class ImportWorker : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(m_folder.path() / "log"); }
  void TearDown() override {
    platform::gui::SetOpenFileHandler({});
    platform::gui::ShutDownWorkers();
    platform::gui::AllowWorkers();
  }
  // Answers the dialog with `path` (empty: cancelled) and runs one import.
  void RunWith(const std::string& path) {
    platform::gui::SetOpenFileHandler([this, path](const platform::gui::OpenFileRequest& request) {
      filter = request.filter;
      return path.empty() ? std::nullopt : std::optional<std::string>(path);
    });
    Run();
  }
  void Run() {
    ASSERT_TRUE(platform::gui::StartWorker([this] {
      ImportOrderThreadProc(host);
      host.ended = true;
    }));
    // An import ends within its own time limit, however slow the build.
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(sheet::ReadBudget::kDefaultLimit);
    ASSERT_TRUE(PumpUntil([this] { return host.ended.load(); }, static_cast<int>(limit.count()) + 30000));
    platform::gui::ShutDownWorkers();  // joins it
    platform::gui::AllowWorkers();
  }
  testing_support::WorkFolder m_folder;
  RecordingHost host;
  std::string filter;
};

}  // namespace importtest
