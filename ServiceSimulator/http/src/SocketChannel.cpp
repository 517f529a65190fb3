/*
 * Wraps a non-blocking socket in calls that wait with a time limit and give up when the wake event
 * becomes readable. Reads and sends try the socket first and call Wait only when it would block;
 * Pause polls the wake event alone. The event is polled but never read here, so it stays signalled
 * for other channels. WaitUntilGone and Linger are loops over ReadSome that throw the data away.
 */
#include "SocketChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace simhttp {

namespace {
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 1024 * 1024;
}  // namespace

SocketChannel::SocketChannel(int socket, int wakeEvent) : m_socket(socket), m_wakeEvent(wakeEvent) {}

SocketChannel::~SocketChannel() { ::close(m_socket); }

// Stopping wins when the socket is ready too. A socket error or hang-up also counts as Socket; the
// caller's next recv or send then reports it.
SocketChannel::Ready SocketChannel::Wait(short events, std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{m_wakeEvent, POLLIN, 0}, {m_socket, events, 0}};
  for (;;) {
    // The cap of 2^30 ms, about 12 days, keeps the value within poll's int argument.
    int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(timeout.count(), 1LL << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[0].revents != 0) return Ready::Stopping;
    return ready == 0 ? Ready::TimedOut : Ready::Socket;
  }
}

SocketChannel::ReadResult SocketChannel::ReadSome(std::string& into, std::size_t maxBytes,
                                                  std::chrono::milliseconds idle) {
  for (;;) {
    char block[kReadBlock];
    ssize_t got = ::recv(m_socket, block, std::min(maxBytes, sizeof block), 0);
    if (got > 0) {
      into.append(block, static_cast<std::size_t>(got));
      return ReadResult::Data;
    }
    if (got == 0) return ReadResult::Closed;
    if (errno == EINTR) continue;
    // Connection errors such as a reset are reported as Closed, like an orderly end.
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ReadResult::Closed;
    switch (Wait(POLLIN, idle)) {
      case Ready::Socket: break;
      case Ready::TimedOut: return ReadResult::TimedOut;
      case Ready::Stopping: return ReadResult::Stopping;
    }
  }
}

// The idle limit applies to each wait, not to the whole transfer, so a slow peer that keeps
// reading is not cut off. On false, part of the bytes may already be sent.
bool SocketChannel::SendAll(std::string_view bytes, std::chrono::milliseconds idle) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
    // by default ends the process.
    ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (Wait(POLLOUT, idle) != Ready::Socket) return false;
  }
  return true;
}

bool SocketChannel::Pause(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return true;
  pollfd wake = {m_wakeEvent, POLLIN, 0};
  // A fixed deadline means interrupted or capped polls resume with the time left, not the full
  // duration.
  auto deadline = std::chrono::steady_clock::now() + duration;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    int ready = ::poll(&wake, 1, static_cast<int>(std::min<long long>(left.count(), 1LL << 30)));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return false;
  }
}

void SocketChannel::WaitUntilGone() {
  std::string discarded;
  for (;;) {
    // Emptied each round so a peer that keeps sending does not grow the string. A timeout just
    // starts another round.
    discarded.clear();
    ReadResult result = ReadSome(discarded, kReadBlock, std::chrono::hours(1));
    if (result == ReadResult::Closed || result == ReadResult::Stopping) return;
  }
}

void SocketChannel::Linger() {
  ::shutdown(m_socket, SHUT_WR);
  std::string discarded;
  auto deadline = std::chrono::steady_clock::now() + kLingerTime;
  // Limited in both time and volume, so a peer that keeps sending cannot hold the thread. Here the
  // string is left to grow, as its size is the byte count.
  while (discarded.size() < kLingerBytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ReadSome(discarded, kReadBlock, left) != ReadResult::Data) return;
  }
}

}  // namespace simhttp
