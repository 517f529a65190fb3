#pragma once
// One accepted connection's socket, non-blocking, with the server's stop
// event: every wait here ends early once the server stops.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace simhttp {

class SocketChannel {
 public:
  // Takes ownership of the socket; the wake event stays the server's.
  SocketChannel(int socket, int wakeEvent);
  ~SocketChannel();
  SocketChannel(const SocketChannel&) = delete;
  SocketChannel& operator=(const SocketChannel&) = delete;

  enum class ReadResult { Data, Closed, TimedOut, Stopping };
  // Appends what is available (at most maxBytes), waiting up to `idle` for it.
  ReadResult ReadSome(std::string& into, std::size_t maxBytes, std::chrono::milliseconds idle);

  // Sends every byte; false when the peer left or the server stops.
  bool SendAll(std::string_view bytes, std::chrono::milliseconds idle);

  // Sleeps; false when the server stopped meanwhile.
  bool Pause(std::chrono::milliseconds duration);

  // Returns once the peer closes the connection or the server stops; what
  // the peer still sends is discarded.
  void WaitUntilGone();

  // Ends the connection politely: no more sending, then what the peer still
  // sends is read away for a short while, so closing does not reset the
  // connection before the peer has read the reply.
  void Linger();

 private:
  enum class Ready { Socket, TimedOut, Stopping };
  Ready Wait(short events, std::chrono::milliseconds timeout);

  int m_socket;
  int m_wakeEvent;
};

}  // namespace simhttp
