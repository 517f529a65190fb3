#include "platform/gui/WindowMessage.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "ShutdownGate.h"

namespace platform::gui {

namespace {

struct Reply {
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  LRESULT result = 0;

  void Answer(LRESULT value) {
    {
      std::lock_guard guard(lock);
      done = true;
      result = value;
    }
    answered.notify_all();
  }
  LRESULT Wait() {
    std::unique_lock guard(lock);
    answered.wait(guard, [this] { return done; });
    return result;
  }
};

struct Message {
  MessageTarget* target;
  unsigned id;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<Reply> reply;  // null for a posted message
};

std::atomic<bool> g_refuseSends{false};

}  // namespace

// The queue of one receiving thread. It lives as long as the thread's targets:
// the last target to go takes it along.
class ThreadMailbox {
 public:
  static ThreadMailbox* ForCurrentThread() {
    std::lock_guard guard(RegistryLock());
    auto& mailbox = Registry()[std::this_thread::get_id()];
    if (!mailbox) mailbox = new ThreadMailbox;
    ++mailbox->m_targets;
    return mailbox;
  }

  void Release() {
    std::lock_guard guard(RegistryLock());
    if (--m_targets > 0) return;
    Registry().erase(m_thread);
    delete this;
  }

  bool IsOwnThread() const { return std::this_thread::get_id() == m_thread; }

  // False for a Send refused because the program shuts down.
  bool Push(Message message) {
    {
      std::lock_guard guard(m_lock);
      if (message.reply && g_refuseSends.load()) return false;
      m_queue.push_back(std::move(message));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeup, &one, sizeof one);
    return true;
  }

  // Takes every waiting Send out of every queue and answers it with 0.
  static void AnswerWaitingSends() {
    std::lock_guard registryGuard(RegistryLock());
    for (auto& [thread, mailbox] : Registry()) {
      std::deque<Message> dropped;
      {
        std::lock_guard guard(mailbox->m_lock);
        for (auto it = mailbox->m_queue.begin(); it != mailbox->m_queue.end();) {
          if (it->reply) {
            dropped.push_back(std::move(*it));
            it = mailbox->m_queue.erase(it);
          } else {
            ++it;
          }
        }
      }
      for (Message& message : dropped) message.reply->Answer(0);
    }
  }

  std::size_t CountFor(const MessageTarget* target) {
    std::lock_guard guard(m_lock);
    std::size_t count = 0;
    for (const Message& message : m_queue) count += message.target == target ? 1 : 0;
    return count;
  }

  // Drops what is still queued for a target that goes away.
  void Forget(MessageTarget* target) {
    std::deque<Message> dropped;
    {
      std::lock_guard guard(m_lock);
      for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->target == target) {
          dropped.push_back(std::move(*it));
          it = m_queue.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Message& message : dropped) {
      if (message.reply) message.reply->Answer(0);
    }
  }

 private:
  ThreadMailbox()
      : m_thread(std::this_thread::get_id()),
        m_wakeup(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        m_notifier(std::make_unique<QSocketNotifier>(m_wakeup, QSocketNotifier::Read)) {
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
  }
  ~ThreadMailbox() {
    m_notifier.reset();
    ::close(m_wakeup);
  }

  // One message at a time: a handler may destroy the target of the next one,
  // which then takes its messages out of the queue.
  void Drain() {
    std::uint64_t count;
    [[maybe_unused]] const ssize_t read = ::read(m_wakeup, &count, sizeof count);
    for (;;) {
      Message message;
      {
        std::lock_guard guard(m_lock);
        if (m_queue.empty()) return;
        message = std::move(m_queue.front());
        m_queue.pop_front();
      }
      const LRESULT result = message.target->WindowProc(message.id, message.wParam, message.lParam);
      if (message.reply) message.reply->Answer(result);
    }
  }

  static std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
  }
  static std::map<std::thread::id, ThreadMailbox*>& Registry() {
    static std::map<std::thread::id, ThreadMailbox*> registry;
    return registry;
  }

  const std::thread::id m_thread;
  const int m_wakeup;
  std::unique_ptr<QSocketNotifier> m_notifier;
  int m_targets = 0;
  std::mutex m_lock;
  std::deque<Message> m_queue;
};

MessageTarget::MessageTarget() : m_mailbox(ThreadMailbox::ForCurrentThread()) {}

MessageTarget::~MessageTarget() {
  m_mailbox->Forget(this);
  m_mailbox->Release();
}

bool PostMessage(MessageTarget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
  if (!target) return false;
  target->m_mailbox->Push({target, message, wParam, lParam, nullptr});
  return true;
}

LRESULT SendMessage(MessageTarget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
  if (!target) return 0;
  if (target->m_mailbox->IsOwnThread()) return target->WindowProc(message, wParam, lParam);
  auto reply = std::make_shared<Reply>();
  if (!target->m_mailbox->Push({target, message, wParam, lParam, reply})) return 0;
  return reply->Wait();
}

std::size_t QueuedMessages(const MessageTarget* target) {
  return target ? target->m_mailbox->CountFor(target) : 0;
}

namespace detail {

bool SendsRefused() { return g_refuseSends.load(); }

void RefuseSends() {
  g_refuseSends.store(true);
  ThreadMailbox::AnswerWaitingSends();
}

void AcceptSends() { g_refuseSends.store(false); }

}  // namespace detail

}  // namespace platform::gui
