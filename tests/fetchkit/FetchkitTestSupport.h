#pragma once
// Helpers shared by the Fetchkit tests: a reply holder that always goes back
// to the library, a loopback port where nothing listens, and a reply served
// by hand.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "Fetchkit.h"

namespace fetchkit_test {

// The reply pointer of one request; handed back with ReleaseResponse.
struct Response {
  char* text = nullptr;
  Response() = default;
  Response(const Response&) = delete;
  Response& operator=(const Response&) = delete;
  ~Response() { CFetchkit::ReleaseResponse(&text); }
  std::string str() const { return text ? std::string(text) : std::string("<null>"); }
};

// A loopback port that refuses connections: bound, never listening, held
// until the object goes, so no one else takes it meanwhile.
class RefusingPort {
 public:
  RefusingPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(m_socket); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

 private:
  int m_socket;
  std::uint16_t m_port = 0;
};

// One connection served by hand, for replies the simulator's server never
// sends (an HTTP/1.0 body that ends where the connection closes, a body longer
// than its Content-Length): `head` as given, then `body` `repeat` times, then
// the connection closes. Sending stops early once the client leaves.
class HandServedReply {
 public:
  HandServedReply(std::string head, std::string body, std::size_t repeat = 1)
      : m_listen(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 1);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, head = std::move(head), body = std::move(body), repeat] { Serve(head, body, repeat); });
  }
  ~HandServedReply() {
    ::shutdown(m_listen, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
  }
  HandServedReply(const HandServedReply&) = delete;
  HandServedReply& operator=(const HandServedReply&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/hand"; }

 private:
  void Serve(const std::string& head, const std::string& body, std::size_t repeat) {
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    char request[4096];
    (void)::recv(client, request, sizeof request, 0);
    bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
    for (std::size_t sent = 0; open && sent < repeat; ++sent) {
      open = ::send(client, body.data(), body.size(), MSG_NOSIGNAL) > 0;  // fails once the client leaves
    }
    ::close(client);
  }

  int m_listen;
  std::uint16_t m_port = 0;
  std::thread m_thread;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) { ::setenv(name, value, 1); }
  ~ScopedEnv() { ::unsetenv(m_name); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
};

}  // namespace fetchkit_test
