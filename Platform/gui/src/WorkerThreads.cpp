#include "platform/gui/WorkerThreads.h"

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "ShutdownGate.h"

namespace platform::gui {
namespace {

// A list node never moves, so the thread can flag `done` in place. (No
// shared_ptr of a standard type here: the web engine's library exports the
// same control-block vtable, which then fails the undefined-behaviour
// sanitizer's type check.)
struct Worker {
  std::thread thread;
  std::atomic<bool> done{false};
};

struct Registry {
  std::mutex lock;
  std::condition_variable ended;  // a worker has set its `done`
  std::list<Worker> workers;
  // A program that ends without ShutDownWorkers (a test, a tool) still
  // joins what it started instead of aborting on a joinable thread.
  ~Registry() {
    for (Worker& worker : workers) {
      if (worker.thread.joinable()) worker.thread.join();
    }
  }
};

Registry& Workers() {
  static Registry registry;
  return registry;
}

// Joins the workers that have ended, so a thousand print jobs leave no
// thousand finished threads behind. Under the registry's lock.
void ReapFinished(std::list<Worker>& workers) {
  for (auto it = workers.begin(); it != workers.end();) {
    if (it->done.load()) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

bool StartWorker(std::function<void()> work) {
  Registry& registry = Workers();
  std::lock_guard guard(registry.lock);
  if (detail::SendsRefused()) return false;
  ReapFinished(registry.workers);
  Worker& worker = registry.workers.emplace_back();
  try {
    worker.thread = std::thread([work = std::move(work), done = &worker.done, &registry] {
      work();
      {
        std::lock_guard ending(registry.lock);
        done->store(true);
      }
      registry.ended.notify_all();
    });
  } catch (const std::system_error&) {
    registry.workers.pop_back();
    return false;
  }
  return true;
}

bool ShuttingDown() { return detail::SendsRefused(); }

void ShutDownWorkers() {
  detail::RefuseSends();
  std::list<Worker> workers;
  {
    Registry& registry = Workers();
    std::lock_guard guard(registry.lock);
    workers.swap(registry.workers);
  }
  for (Worker& worker : workers) worker.thread.join();
}

int ShutDownWorkers(std::chrono::milliseconds wait) {
  detail::RefuseSends();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  Registry& registry = Workers();
  std::list<Worker> finished;
  int letGo = 0;
  {
    std::unique_lock guard(registry.lock);
    registry.ended.wait_until(guard, deadline, [&registry] {
      for (const Worker& worker : registry.workers) {
        if (!worker.done.load()) return false;
      }
      return true;
    });
    // A worker let go still flags `done` in its node, and takes the lock
    // to do so: its node moves to a list that is never freed. (A program
    // that lets workers go ends without running destructors, so the
    // registry outlives them too.)
    static auto* const letGoWorkers = new std::list<Worker>;
    for (auto it = registry.workers.begin(); it != registry.workers.end();) {
      auto next = std::next(it);
      if (it->done.load()) {
        finished.splice(finished.end(), registry.workers, it);
      } else {
        it->thread.detach();
        letGoWorkers->splice(letGoWorkers->end(), registry.workers, it);
        ++letGo;
      }
      it = next;
    }
  }
  for (Worker& worker : finished) worker.thread.join();
  return letGo;
}

void AllowWorkers() { detail::AcceptSends(); }

int WorkerCount() {
  Registry& registry = Workers();
  std::lock_guard guard(registry.lock);
  return static_cast<int>(registry.workers.size());
}

}  // namespace platform::gui
