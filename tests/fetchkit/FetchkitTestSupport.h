#pragma once
// Helpers shared by the Fetchkit tests: a reply holder that always goes back
// to the library, and a loopback port where nothing listens.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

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
