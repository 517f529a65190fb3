/*
 * Runs the listening socket, the connection threads, the route table and the request log. Start
 * opens the socket and launches AcceptLoop, which gives each accepted connection a thread that
 * runs ServeConnection; that calls back into Answer, which logs the request and then runs the
 * matching handler. Stop makes the wake event readable, which ends the waits in all these threads,
 * and joins them before closing the descriptors they use. Routes, log and connection list each
 * have their own lock, and none of these is held while a handler runs.
 */
#include "simhttp/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <exception>
#include <iterator>

#include "Session.h"

namespace simhttp {

// Held by unique_ptr so its address stays fixed while the vector is reordered. It may be destroyed
// only after its thread is joined, since the thread writes `finished` as its last step.
struct Server::Connection {
  std::thread thread;
  std::atomic<bool> finished{false};
};

Server::Server(ServerLimits limits) : m_limits(limits) {}

Server::~Server() { Stop(); }

void Server::Route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(m_routesLock);
  m_routes[{method, path}] = std::move(handler);
}

void Server::Route(const std::string& method, const std::string& path, Reply fixedReply) {
  // The reply is kept inside the handler and copied for each request, so one request cannot alter
  // what the next one gets.
  Route(method, path, [reply = std::move(fixedReply)](const Request&) { return reply; });
}

bool Server::Start(std::uint16_t port) {
  std::lock_guard<std::mutex> lock(m_lifecycleLock);
  if (m_listenSocket >= 0) return false;

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return false;
  int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  int wake = -1;
  // The event is created last, so on failure the listener is the one descriptor to close.
  // getsockname overwrites the address with the real one, which is how port 0 turns into the port
  // the system chose.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      (wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) < 0) {
    ::close(listener);
    return false;
  }
  // Both descriptors are stored before the thread starts, because AcceptLoop reads them at once.
  m_listenSocket = listener;
  m_wakeEvent = wake;
  m_port = ntohs(address.sin_port);
  m_acceptThread = std::thread(&Server::AcceptLoop, this);
  return true;
}

// A handler must not call this: its own connection thread is among those joined here.
void Server::Stop() {
  std::lock_guard<std::mutex> lock(m_lifecycleLock);
  if (m_listenSocket < 0) return;

  std::uint64_t one = 1;
  // Nobody reads the event back, so its counter stays above zero and every later poll sees it too.
  // One write is enough for any number of threads.
  [[maybe_unused]] ssize_t written = ::write(m_wakeEvent, &one, sizeof one);
  // The accept thread goes first; after that no connection can be added behind the swap below.
  m_acceptThread.join();
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> connectionsLock(m_connectionsLock);
    connections.swap(m_connections);
  }
  for (auto& connection : connections) connection->thread.join();

  ::close(m_listenSocket);
  ::close(m_wakeEvent);
  m_listenSocket = -1;
  m_wakeEvent = -1;
}

// 0 before the first successful Start; the last port is kept after Stop. The atomic lets callers
// read it without the lifecycle lock.
std::uint16_t Server::Port() const { return m_port; }

std::string Server::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()); }

void Server::AcceptLoop() {
  pollfd fds[2] = {{m_wakeEvent, POLLIN, 0}, {m_listenSocket, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[0].revents != 0) return;
    // The listener is non-blocking, so a client that gave up between poll and accept yields an
    // error and another round, not a stuck thread.
    int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket < 0) {
      // Out of descriptors: give the open connections a moment to end
      // instead of spinning on the pending one.
      if (errno == EMFILE || errno == ENFILE) ::poll(fds, 1, 50);
      continue;
    }
    // Done before the count below, so ended connections do not use up the limit. Finished threads
    // otherwise wait for the next accept or for Stop.
    ReapFinishedConnections();
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    if (m_connections.size() >= m_limits.maxConnections) {
      ::close(socket);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    Connection* running = connection.get();
    int wake = m_wakeEvent;
    running->thread = std::thread([this, running, socket, wake] {
      {
        // The inner block closes the socket before `finished` is set, so a reaped connection holds
        // no descriptor.
        SocketChannel channel(socket, wake);
        ServeConnection(channel, m_limits, [this](const Request& request) { return Answer(request); });
      }
      running->finished = true;
    });
    m_connections.push_back(std::move(connection));
  }
}

void Server::ReapFinishedConnections() {
  std::vector<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    auto done = std::partition(m_connections.begin(), m_connections.end(),
                               [](const auto& connection) { return !connection->finished; });
    std::move(done, m_connections.end(), std::back_inserter(finished));
    m_connections.erase(done, m_connections.end());
  }
  // Joined outside the lock. These threads have already set `finished`, so the wait is short.
  for (auto& connection : finished) connection->thread.join();
}

// Runs on the connection's thread, so handlers may run at the same time and must guard state they
// share.
Reply Server::Answer(const Request& request) {
  // Logged before the handler runs, so a request can show up in the log before its reply is sent.
  // Unrouted requests are logged as well.
  Record(request);
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(m_routesLock);
    std::string path = request.Path();
    auto route = m_routes.find({request.method, path});
    if (route == m_routes.end()) route = m_routes.find({"*", path});
    // The handler is copied so it can run unlocked: a slow one does not block other connections,
    // and a handler may itself call Route.
    if (route != m_routes.end()) handler = route->second;
  }
  if (!handler) return Reply::NotFound();
  // An exception leaving a thread would end the whole process, so it becomes a 500 reply instead.
  try {
    return handler(request);
  } catch (const std::exception& error) {
    return Reply::Text(std::string("handler failed: ") + error.what() + "\n", "text/plain; charset=utf-8", 500);
  } catch (...) {
    return Reply::Text("handler failed\n", "text/plain; charset=utf-8", 500);
  }
}

void Server::Record(const Request& request) {
  std::lock_guard<std::mutex> lock(m_logLock);
  m_log.push_back(request);
  while (m_log.size() > m_limits.maxLoggedRequests) m_log.pop_front();
  m_logChanged.notify_all();
}

std::vector<Request> Server::Requests() const {
  std::lock_guard<std::mutex> lock(m_logLock);
  return {m_log.begin(), m_log.end()};
}

std::size_t Server::RequestCount() const {
  std::lock_guard<std::mutex> lock(m_logLock);
  return m_log.size();
}

void Server::ClearRequests() {
  std::lock_guard<std::mutex> lock(m_logLock);
  m_log.clear();
}

// Counts what the log holds now, so requests removed by ClearRequests no longer count.
bool Server::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_logLock);
  return m_logChanged.wait_for(lock, timeout, [&] { return m_log.size() >= count; });
}

}  // namespace simhttp
