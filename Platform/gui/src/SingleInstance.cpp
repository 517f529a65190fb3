#include "platform/gui/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/NamedMutex.h"

namespace platform::gui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";
constexpr char kNoneAnswer[] = "none\n";
constexpr char kEndingAnswer[] = "ending\n";
// A running instance answers at once from its event loop; a busy one gets
// this long before the second start gives up waiting (it still ends).
constexpr int kAnswerWaitMs = 5000;
constexpr int kConnectWaitMs = 2000;
// Longest line either side reads; the rest of a longer one is left.
constexpr size_t kLineLimit = 63;
constexpr int kListenBacklog = 50;

// One socket descriptor, closed with its owner.
class Socket {
 public:
  explicit Socket(int fd = -1) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(Socket&& other) noexcept : m_fd(other.release()) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// True once `events` are ready on the socket (or it failed, which the next
// call reports); false when the deadline passes first.
bool WaitUntil(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// A socket connected to whoever listens at `path`, non-blocking from then on;
// an invalid one when nobody does. A listener whose queue is full is waited
// for, at most kConnectWaitMs.
Socket ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!SocketAddress(path, address)) return Socket();
  Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return Socket();
  const timeval wait{kConnectWaitMs / 1000, (kConnectWaitMs % 1000) * 1000};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  int result;
  do {
    result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return Socket();
  const int flags = ::fcntl(socket.get(), F_GETFL);
  ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK);
  return socket;
}

bool SendAll(int fd, const char* text, Clock::time_point deadline) {
  size_t sent = 0;
  const size_t size = std::strlen(text);
  while (sent < size) {
    const ssize_t n = ::send(fd, text + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitUntil(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

enum class Received { kLine, kClosed, kTimedOut };

// The first line the peer sends, its newline included, into `line`;
// kClosed when the peer closed (or failed) first, kTimedOut when the
// deadline passed first.
Received ReceiveLine(int fd, Clock::time_point deadline, std::string& line) {
  std::string received;
  for (;;) {
    const size_t end = received.find('\n');
    if (end != std::string::npos) {
      line = received.substr(0, std::min(end + 1, kLineLimit));
      return Received::kLine;
    }
    char chunk[64];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0) {
      received.append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitUntil(fd, POLLIN, deadline)) return Received::kTimedOut;
    } else {
      return Received::kClosed;
    }
  }
}

// True once the peer has closed: its process has ended (the system closes
// its sockets) or it let go of the channel.
bool WaitForClose(int fd, Clock::time_point deadline) {
  for (;;) {
    char chunk[64];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!WaitUntil(fd, POLLIN, deadline)) return false;
      continue;
    }
    return true;
  }
}

// One asking start on the first instance's side: each line it sends is
// answered on the GUI thread; the connection goes when the asker does.
class AskerConnection : public QObject {
 public:
  AskerConnection(int fd, const std::function<bool()>& show, const bool& ending, QObject* parent)
      : QObject(parent), m_socket(fd), m_notifier(fd, QSocketNotifier::Read, this), m_show(show), m_ending(ending) {
    QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  }

 private:
  void OnReadable() {
    char chunk[256];
    const ssize_t n = ::recv(m_socket.get(), chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      m_notifier.setEnabled(false);
      deleteLater();
      return;
    }
    m_received.append(chunk, static_cast<size_t>(n));
    const size_t end = m_received.find('\n');
    if (end == std::string::npos) return;
    const std::string line = m_received.substr(0, std::min(end + 1, kLineLimit));
    m_received.erase(0, line.size());
    const char* answer = kNoneAnswer;
    if (line == kShowRequest && m_ending) {
      answer = kEndingAnswer;
    } else if (line == kShowRequest && m_show && m_show()) {
      answer = kShownAnswer;
    }
    // A few bytes into an empty socket buffer; an asker that has gone misses them.
    (void)::send(m_socket.get(), answer, std::strlen(answer), MSG_NOSIGNAL);
  }

  Socket m_socket;
  QSocketNotifier m_notifier;
  const std::function<bool()>& m_show;
  const bool& m_ending;
  std::string m_received;
};

}  // namespace

std::string InstanceSocketPath(const std::string& markName) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  // The mark is a Chinese title: a digest makes a short, plain file name.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(markName), QCryptographicHash::Sha256).toHex().left(16);
  return folder + "instance-" + digest.toStdString() + ".sock";
}

bool AskRunningInstanceToShow(const std::string& markName, std::chrono::milliseconds endingWait) {
  const std::string path = InstanceSocketPath(markName);
  if (path.empty()) return false;
  const Socket socket = ConnectTo(path);
  if (socket.get() < 0) return false;
  SendAll(socket.get(), kShowRequest, Clock::now() + std::chrono::milliseconds(kConnectWaitMs));
  // Connected means an instance runs; only its word that it has no window
  // yet, or its end, lets this start go on.
  std::string answer;
  switch (ReceiveLine(socket.get(), Clock::now() + std::chrono::milliseconds(kAnswerWaitMs), answer)) {
    case Received::kClosed: return false;  // it ended before it could answer
    case Received::kTimedOut: return true;
    case Received::kLine: break;
  }
  if (answer == kEndingAnswer) return !WaitForClose(socket.get(), Clock::now() + endingWait);
  return answer != kNoneAnswer;
}

InstanceListener::InstanceListener() = default;

InstanceListener::~InstanceListener() {
  // The name goes before the socket: a start that sees the socket close may
  // at once take the name for itself, which must not be unlinked then.
  if (m_socket >= 0) ::unlink(m_path.c_str());
  m_channel.reset();  // the connections close with it
  if (m_socket >= 0) ::close(m_socket);
}

void InstanceListener::SetEnding() { m_ending = true; }

bool InstanceListener::Listen(const std::string& markName, std::function<bool()> showMarkedWindow) {
  const std::string path = InstanceSocketPath(markName);
  sockaddr_un address;
  if (m_socket >= 0 || !SocketAddress(path, address)) return false;
  m_show = std::move(showMarkedWindow);
  // Another instance that answers keeps the name. (Taking the name over
  // regardless would silently replace its socket: the runtime folder is the
  // user's own, so an answer there is the user's own instance.)
  if (ConnectTo(path).get() >= 0) return false;
  // A socket file left by an instance that crashed: nobody answers on it.
  ::unlink(path.c_str());
  Socket listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (listening.get() < 0 || ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return false;
  if (::listen(listening.get(), kListenBacklog) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  m_socket = listening.release();
  m_path = path;
  m_channel = std::make_unique<QObject>();
  auto* notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, m_channel.get());
  QObject::connect(notifier, &QSocketNotifier::activated, m_channel.get(), [this] {
    int client;
    while ((client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
      new AskerConnection(client, m_show, m_ending, m_channel.get());
    }
  });
  return true;
}

}  // namespace platform::gui
