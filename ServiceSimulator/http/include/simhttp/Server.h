#pragma once
// A loopback HTTP/1.1 server for tests and the service simulator. Services are
// routes: a method and a path mapped to a handler that builds the reply.
// Every complete request is recorded, so tests can check exactly what a
// client sent.
//
//   simhttp::Server server;
//   server.Route("POST", "/login", [](const simhttp::Request& r) { ... });
//   server.Start();                       // 127.0.0.1, free port
//   client request to server.BaseUrl() + "/login"
//   server.Requests()                     // what arrived
//   server.Stop();                        // also done by the destructor
//
// One thread accepts; each connection runs on a thread of its own. Stop
// wakes every thread, even one pausing for a slow or silent reply, and joins
// them all.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "simhttp/HttpMessage.h"

namespace simhttp {

using Handler = std::function<Reply(const Request&)>;

// Bounds that keep a misbehaving client from exhausting the server.
struct ServerLimits {
  std::size_t maxHeaderBytes = 64 * 1024;         // request line and headers; more -> 431
  std::size_t maxBodyBytes = 64 * 1024 * 1024;    // Content-Length above this -> 413
  std::size_t maxConnections = 64;                // further connections are closed at once
  std::size_t maxLoggedRequests = 10000;          // oldest records are dropped beyond this
  std::chrono::milliseconds idleTimeout{30000};  // a connection quiet this long is closed
};

class Server {
 public:
  explicit Server(ServerLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Routes may be added or replaced at any time. The method "*" serves any
  // method; a route for the exact method wins over "*". Paths are compared
  // without the query.
  void Route(const std::string& method, const std::string& path, Handler handler);
  void Route(const std::string& method, const std::string& path, Reply fixedReply);

  // Listens on 127.0.0.1 at the port (0: a free one). False when the port
  // cannot be bound or the server already runs.
  bool Start(std::uint16_t port = 0);
  // Closes every connection and joins every thread; safe to call twice.
  void Stop();

  std::uint16_t Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>"

  std::vector<Request> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();
  // True once at least `count` requests are recorded; false after the timeout.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Connection;

  void AcceptLoop();
  void ReapFinishedConnections();
  Reply Answer(const Request& request);
  void Record(const Request& request);

  const ServerLimits m_limits;

  mutable std::mutex m_routesLock;
  std::map<std::pair<std::string, std::string>, Handler> m_routes;

  mutable std::mutex m_logLock;
  mutable std::condition_variable m_logChanged;
  std::deque<Request> m_log;

  std::mutex m_lifecycleLock;  // Start and Stop
  int m_listenSocket = -1;
  int m_wakeEvent = -1;  // becomes readable for good when the server stops
  std::atomic<std::uint16_t> m_port{0};
  std::thread m_acceptThread;

  std::mutex m_connectionsLock;
  std::vector<std::unique_ptr<Connection>> m_connections;
};

}  // namespace simhttp
