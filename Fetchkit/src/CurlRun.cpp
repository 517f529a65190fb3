#include "CurlRun.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace fetchkit {
namespace {

// Longest wait for the connection between two looks at the shutdown signal,
// should its wake-up ever be missed; libcurl's own timers wake it sooner.
constexpr int kPollMs = 1000;

// The program's shutdown: a flag, and an eventfd that is readable from then
// on, so that every transfer waiting for its connection wakes at once.
std::atomic<bool> g_shuttingDown{false};

int ShutdownFd() {
  static const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

std::once_flag g_globalInitOnce;
bool g_globalInitDone = false;  // written only inside call_once

// Undoes the global set-up once, when the library is unloaded.
struct GlobalCleanupAtUnload {
  ~GlobalCleanupAtUnload() {
    if (g_globalInitDone) curl_global_cleanup();
  }
} g_globalCleanupAtUnload;

CURLcode RunUntilDone(CURLM* multi) {
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_RECV_ERROR;
    if (running == 0) {
      int left = 0;
      const CURLMsg* message = curl_multi_info_read(multi, &left);
      return message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
    }
    if (g_shuttingDown.load()) return CURLE_ABORTED_BY_CALLBACK;
    curl_waitfd shutdown{ShutdownFd(), CURL_WAIT_POLLIN, 0};
    if (curl_multi_poll(multi, &shutdown, shutdown.fd >= 0 ? 1 : 0, kPollMs, nullptr) != CURLM_OK) {
      return CURLE_RECV_ERROR;
    }
  }
}

}  // namespace

void EnsureGlobalInit() {
  std::call_once(g_globalInitOnce, [] { g_globalInitDone = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK; });
}

bool ShuttingDown() { return g_shuttingDown.load(); }

void SetShuttingDown(bool shuttingDown) {
  g_shuttingDown.store(shuttingDown);
  const int fd = ShutdownFd();
  if (fd < 0) return;
  std::uint64_t count = 1;
  if (shuttingDown) {
    [[maybe_unused]] const ssize_t written = ::write(fd, &count, sizeof count);
  } else {
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
  }
}

CURLcode PerformUnlessShuttingDown(CURL* handle) {
  if (g_shuttingDown.load()) return CURLE_ABORTED_BY_CALLBACK;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  if (curl_multi_add_handle(multi, handle) == CURLM_OK) {
    result = RunUntilDone(multi);
    curl_multi_remove_handle(multi, handle);
  }
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace fetchkit
