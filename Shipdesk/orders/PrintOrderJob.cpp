#include "PrintOrderJob.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

#include "AppLogger.h"
#include "GhostscriptPrint.h"
#include "LabelDownload.h"
#include "Logger.h"
#include "OptionCtrl.h"
#include "OrderFileClient.h"
#include "PrintLock.h"
#include "WorkerMessage.h"
#include "platform/CodePage.h"
#include "platform/PrivateFolder.h"
#include "platform/WindowsPath.h"
#include "platform/gui/WorkerThreads.h"

namespace {

using platform::Utf8ToAnsiText;

// A fixed text (UTF-8 here) followed by data, as one line at level ST. The
// data goes whole, a NUL from a page included (the line escapes it).
void LogStep(const char* utf8Text, const CString& data = {}) {
  if (g_pAppLogger) g_pAppLogger->WriteLine(4, Utf8ToAnsiText(utf8Text) + data);
}

constexpr int kErrorLevel = 1;

void LogError(const std::string& text) {
  if (g_pAppLogger) g_pAppLogger->WriteLine(kErrorLevel, text);
}

class Stopwatch {
 public:
  // Milliseconds since the start, as the log writes them.
  CString Elapsed() const {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    return std::to_string(static_cast<int>(ms)) + " ms";
  }

 private:
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

CString InchesText(float width, float height) {
  char text[96];
  std::snprintf(text, sizeof text, "%.0f*%.0f", static_cast<double>(width), static_cast<double>(height));
  return text;
}

// Fetches the label into `path`; the file decides success afterwards.
void FetchLabel(const ORDER_PRINT_INFO& job, const COptionData& options, const std::string& path) {
  const CString trimmed = TrimTrailingAt(job.orderIds);
  if (UseOrderFileService(options.IsOptimize(), trimmed)) {
    const Stopwatch soapTime;
    const int result = DownloadOrderFile(path.c_str(), options.GetOrderFileServer().c_str(), trimmed.c_str());
    LogStep("内网浪费时间为：", soapTime.Elapsed());
    if (result == kOrderFileReceived) return;
    // Shown while the print lock is held: the next job waits for the user.
    if (result == kOrderFileServiceFailed) ShowWorkerMessage(Utf8ToAnsiText("打印优化服务异常，请检查服务是否启动正常！"));
  }
  LogStep("下载运单到文件：", path);
  DownloadLabelOverHttp(LabelServiceUrl(options.GetMailLabelPdfUrl()), job.orderIds, job.tname, path);
}

// Steps from the download to the result text; true on success.
bool DownloadAndPrint(const ORDER_PRINT_INFO& job, const Stopwatch& total, CString* result) {
  const COptionData& options = COptionCtrl::GetOptionData();
  const std::string folder = platform::NativePath(options.GetTempPathA());
  const std::string path = folder + NewLabelFileName();
  LogStep("开始下载运单：", job.orderIds);
  // Another user's folder, or a link in its place, gets no label of ours.
  const bool privateFolder = platform::EnsurePrivateFolder(folder);
  if (privateFolder) {
    FetchLabel(job, options, path);
  } else {
    LogError("label folder " + folder + " refused: it " + platform::PrivateFolderRefusal(folder));
  }
  LogStep("下载时间所花时间为：", total.Elapsed());

  // An HTML error page or half a file is no label.
  if (!privateFolder || !IsPdfFile(path)) {
    if (privateFolder) std::remove(path.c_str());
    LogStep("下载失败！");
    *result = Utf8ToAnsiText("文件下载失败！");
    return false;
  }
  LogStep("文件下载成功！");
  LogStep("开始打印文件：", path);
  LogStep("运单尺寸为：", InchesText(job.width, job.height));
  if (PrintPdfWithGhostscript(nullptr, path, job.width, job.height) == 1) {
    LogStep("打印成功！");
    *result = Utf8ToAnsiText("成功！");
    return true;
  }
  LogStep("打印失败！");
  *result = Utf8ToAnsiText("打印失败！");
  return false;
}

void LogDropped(const ORDER_PRINT_INFO& job) { LogStep("程序退出，未打印运单：", job.orderIds); }

// One job under g_printLock: the failure's text, empty when it printed.
CString RunPrintOrderJob(const ORDER_PRINT_INFO& job, CPrintJobHost& host) {
  CString result;
  const std::lock_guard printLock(g_printLock);
  // At exit the jobs still waiting are dropped: nobody is left to see them.
  if (platform::gui::ShuttingDown()) {
    LogDropped(job);
    return {};
  }
  host.ShowWaitMessage(Utf8ToAnsiText("开始下载"));
  const Stopwatch total;
  const bool printed = DownloadAndPrint(job, total, &result);
  host.SendPrintResult(job.orderIds, result);
  LogStep("总时间为：", total.Elapsed());
  host.CloseWaitDialog();
  return printed ? CString() : result;
}

// The label jobs waiting for the one worker, oldest first.
struct LabelQueue {
  struct Entry {
    ORDER_PRINT_INFO job;
    CPrintJobHost* host = nullptr;
  };
  std::mutex lock;  // everything below; never held while a job runs
  std::deque<Entry> jobs;
  bool draining = false;  // a worker runs (or is being started) for the queue
};

LabelQueue& Labels() {
  static LabelQueue queue;
  return queue;
}

// The worker: job after job until the queue is empty. A failure's message box
// gets a thread of its own, so the next label prints while it is open.
void DrainLabelQueue() {
  LabelQueue& queue = Labels();
  for (;;) {
    LabelQueue::Entry next;
    {
      const std::lock_guard guard(queue.lock);
      if (queue.jobs.empty() || platform::gui::ShuttingDown()) {
        for (const LabelQueue::Entry& dropped : queue.jobs) LogDropped(dropped.job);
        queue.jobs.clear();
        queue.draining = false;
        return;
      }
      next = std::move(queue.jobs.front());
      queue.jobs.pop_front();
    }
    const CString failure = RunPrintOrderJob(next.job, *next.host);
    if (!failure.empty()) platform::gui::StartWorker([failure] { ShowWorkerMessage(failure); });
  }
}

}  // namespace

UINT PrintOrderThreadProc(ORDER_PRINT_INFO job, CPrintJobHost& host) {
  const CString failure = RunPrintOrderJob(job, host);
  // After the lock: a direct print goes on while the user reads this.
  if (!failure.empty()) ShowWorkerMessage(failure);
  return 0;
}

bool QueuePrintOrderJob(ORDER_PRINT_INFO job, CPrintJobHost& host) {
  LabelQueue& queue = Labels();
  {
    const std::lock_guard guard(queue.lock);
    queue.jobs.push_back({std::move(job), &host});
    if (queue.draining) return true;
    queue.draining = true;
  }
  if (platform::gui::StartWorker(DrainLabelQueue)) return true;
  const std::lock_guard guard(queue.lock);
  queue.jobs.clear();
  queue.draining = false;
  return false;
}
