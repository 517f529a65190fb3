#include "SessionKeepAlive.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Fetchkit.h"

namespace {

std::atomic<int> g_workersLeft{0};

// How long the end waits for a request that is ending anyway (the
// program's shutdown stops it within 100 ms).
constexpr std::chrono::milliseconds kEndingRequestWait{250};

}  // namespace

struct CSessionKeepAlive::State {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;  // a request came back
  bool pending = false;  // a request waits or runs
  bool running = false;  // a request is out
  bool stop = false;
  bool detached = false;
  std::string url;
  std::string sessionId;
  std::function<void(std::string)> replyHandler;
  std::atomic<int> completed{0};
  std::thread worker;
};

CSessionKeepAlive::CSessionKeepAlive() : m_state(std::make_shared<State>()) {
  m_state->worker = std::thread([state = m_state] { Run(state); });
}

CSessionKeepAlive::~CSessionKeepAlive() {
  bool requestOut;
  {
    std::unique_lock guard(m_state->lock);
    m_state->stop = true;
    m_state->replyHandler = nullptr;
    if (CFetchkit::IsShuttingDown()) {
      m_state->idle.wait_for(guard, kEndingRequestWait, [this] { return !m_state->running; });
    }
    requestOut = m_state->running;
    m_state->detached = requestOut;
    if (requestOut) ++g_workersLeft;
  }
  m_state->wake.notify_all();
  // An idle worker ends at once; one with a request out is not waited for.
  if (requestOut) {
    m_state->worker.detach();
  } else {
    m_state->worker.join();
  }
}

bool CSessionKeepAlive::Refresh(const std::string& url, const std::string& sessionId) {
  {
    std::lock_guard guard(m_state->lock);
    if (m_state->pending || m_state->stop) return false;
    m_state->pending = true;
    m_state->url = url;
    m_state->sessionId = sessionId;
  }
  m_state->wake.notify_all();
  return true;
}

void CSessionKeepAlive::SetReplyHandler(std::function<void(std::string)> handler) {
  std::lock_guard guard(m_state->lock);
  m_state->replyHandler = std::move(handler);
}

int CSessionKeepAlive::Completed() const { return m_state->completed; }

int CSessionKeepAlive::WorkersLeft() { return g_workersLeft; }

void CSessionKeepAlive::Run(const std::shared_ptr<State>& state) {
  for (;;) {
    std::string url;
    std::string sessionId;
    {
      std::unique_lock guard(state->lock);
      state->wake.wait(guard, [&] { return state->pending || state->stop; });
      if (state->stop) return;
      state->running = true;
      url = state->url;
      sessionId = state->sessionId;
    }
    // Failures are silent.
    CFetchkit request;
    request.SetTimeLimit(CSessionKeepAlive::kTimeLimit);
    request.AddParam("sid", sessionId.c_str());
    request.AddParam("act", "refresh");
    request.AddParam("datatype", "xml");
    char* reply = nullptr;
    request.DoPost(url.c_str(), &reply, nullptr, false, false);
    {
      // The handler runs under the lock, so the destructor (which clears it
      // under the lock) never returns while it runs.
      std::lock_guard guard(state->lock);
      if (reply && state->replyHandler && !state->stop) state->replyHandler(reply);
      ++state->completed;
      state->pending = false;
      state->running = false;
      if (state->detached) --g_workersLeft;
    }
    state->idle.notify_all();
    CFetchkit::ReleaseResponse(&reply);
  }
}
