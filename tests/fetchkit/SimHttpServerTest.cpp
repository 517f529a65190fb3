// The loopback server itself, spoken to byte by byte: framing, limits, the
// request log and shutdown while replies are still pending.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "simhttp/Server.h"

namespace {

using namespace std::chrono_literals;
using simhttp::Reply;
using simhttp::Request;

// A bare TCP client on loopback; every read is bounded in time.
class RawClient {
 public:
  // A constructor cannot use ASSERT, so the outcome of connect is stored and a test that depends
  // on it asks connected(). A successful connect shows only that the system completed the
  // handshake, not that the server will keep the connection.
  explicit RawClient(std::uint16_t port) : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(m_socket); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return m_connected; }

  // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would end
  // the whole test program. A failed ASSERT here leaves only Send, and the calling test goes on.
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }

  // Everything until the server closes (or 10 s pass).
  std::string ReadUntilClosed() {
    // The 10 s apply to each read anew, so a server that keeps sending can hold this loop for
    // longer in total.
    std::string received;
    while (ReadSome(received)) {
    }
    return received;
  }

  // Reads until the text holds `marker` (or the connection ends / 10 s pass).
  std::string ReadUntil(const std::string& marker) {
    // The whole text is searched after each read because the marker may arrive split over two of
    // them. Bytes that came in together with the marker are returned too, and a later read will
    // not see them again.
    std::string received;
    while (received.find(marker) == std::string::npos && ReadSome(received)) {
    }
    return received;
  }

 private:
  // Returns false alike for a timeout, a closed connection and an error, so callers see only that
  // no more bytes came. What was already collected in `into` stays.
  bool ReadSome(std::string& into) {
    pollfd readable = {m_socket, POLLIN, 0};
    if (::poll(&readable, 1, 10000) <= 0) return false;
    char block[4096];
    ssize_t got = ::recv(m_socket, block, sizeof block, 0);
    if (got <= 0) return false;
    into.append(block, static_cast<size_t>(got));
    return true;
  }

  int m_socket;
  bool m_connected = false;
};

// Without a line end find gives npos and substr returns the whole text, so an empty reply yields
// an empty status line rather than an exception.
std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// The server is a pointer because its limits are passed to the constructor: each test chooses them
// first and then calls StartWith, which has to come before any use of m_server.
class SimHttpServer : public ::testing::Test {
 protected:
  void StartWith(simhttp::ServerLimits limits = {}) {
    m_server = std::make_unique<simhttp::Server>(limits);
    // This path is routed twice to show which route wins: the POST route is taken for a POST
    // although the "*" route was added first, and other methods fall back to "*".
    m_server->Route("*", "/any", Reply::Text("any method"));
    m_server->Route("POST", "/any", Reply::Text("exact method"));
    // The return type has to be written out; a body that only throws would be deduced as void,
    // which is no handler.
    m_server->Route("GET", "/throws", [](const Request&) -> Reply { throw std::runtime_error("broken"); });
    m_server->Route("GET", "/silent", Reply::Silent());
    // An hour is far beyond any wait in these tests, so this reply is still pending whenever a
    // test stops the server. The same holds for the second piece of /drip.
    m_server->Route("GET", "/slow", Reply::Slow(Reply::Text("late"), 1h, 0, 0ms));
    m_server->Route("GET", "/drip", Reply::Dripping(Reply::Text("abc"), 1, 1h));
    ASSERT_TRUE(m_server->Start());
  }

  std::unique_ptr<simhttp::Server> m_server;
};

// Both requests go out in one send, so the server has to find where the first ends by itself. Its
// body ends in a line break and holds a NUL, so only Content-Length can mark the border to the
// second request.
TEST_F(SimHttpServer, KeepsTheConnectionAndRecordsRequestsExactly) {
  StartWith();
  RawClient client(m_server->Port());
  ASSERT_TRUE(client.connected());
  // The length is given because the text holds a NUL: 6 characters of "a=1&b=" and 4 single bytes
  // make the 10 that Content-Length announces.
  std::string body("a=1&b=\x00\xD6\r\n", 10);
  client.Send("POST /any?x=1 HTTP/1.1\r\nHost: here\r\nX-Two:  spaced value \r\nContent-Length: 10\r\n\r\n" + body +
              "GET /any HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::string replies = client.ReadUntilClosed();
  // The replies come in request order on one connection. Only the second carries "Connection:
  // close", because only the second request asked for it.
  EXPECT_EQ(replies,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 12\r\n\r\nexact method"
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n"
            "Connection: close\r\n\r\nany method");

  auto requests = m_server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/any?x=1");
  EXPECT_EQ(requests[0].Path(), "/any");
  EXPECT_EQ(requests[0].Query(), "x=1");
  // Names keep their spelling and order, while the spaces around a value are trimmed. The lookup
  // by "x-two" below ignores case.
  EXPECT_EQ(requests[0].headers,
            (simhttp::Headers{{"Host", "here"}, {"X-Two", "spaced value"}, {"Content-Length", "10"}}));
  EXPECT_EQ(requests[0].Header("x-two"), "spaced value");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
}

// The request is sent byte for byte as given, so a case can break the framing in ways a real
// client would not.
struct RefusalCase {
  const char* name;
  std::string request;
  const char* statusLine;
  friend void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }
};

class SimHttpRefusal : public SimHttpServer, public ::testing::WithParamInterface<RefusalCase> {};

// Bad or oversized requests get an error status and a closed connection,
// and are not recorded as requests.
TEST_P(SimHttpRefusal, AnswersWithAnErrorAndCloses) {
  // Small limits keep the oversized cases short. They must be set before StartWith, which passes
  // them to the server's constructor.
  simhttp::ServerLimits limits;
  limits.maxHeaderBytes = 1024;
  limits.maxBodyBytes = 4096;
  StartWith(limits);
  RawClient client(m_server->Port());
  client.Send(GetParam().request);
  EXPECT_EQ(StatusLine(client.ReadUntilClosed()), GetParam().statusLine);
  EXPECT_EQ(m_server->RequestCount(), 0u);
}

// BodyTooLarge announces 4097 bytes, one over the limit of 4096, and sends none, so it must be
// refused on the announcement alone. EndlessHead never sends the blank line that ends a head, so
// the 1024-byte limit has to apply while the head is still arriving. LengthOverflow names a number
// too large for 64 bits, which must count as malformed and not wrap round to a small length.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimHttpRefusal,
    ::testing::Values(
        RefusalCase{"MissingVersion", "GET /any\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"UnknownVersion", "GET /any HTTP/2.0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"HeaderWithoutColon", "GET /any HTTP/1.1\r\nBroken header\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"FoldedHeader", "GET /any HTTP/1.1\r\nA: b\r\n c\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"LengthNotANumber", "POST /any HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        RefusalCase{"ConflictingLengths", "POST /any HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                    "HTTP/1.1 400 Bad Request"},
        RefusalCase{"LengthOverflow", "POST /any HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
                    "HTTP/1.1 400 Bad Request"},
        RefusalCase{"BodyTooLarge", "POST /any HTTP/1.1\r\nContent-Length: 4097\r\n\r\n",
                    "HTTP/1.1 413 Content Too Large"},
        RefusalCase{"HeadTooLarge", "GET /any HTTP/1.1\r\nX: " + std::string(2000, 'x') + "\r\n\r\n",
                    "HTTP/1.1 431 Request Header Fields Too Large"},
        RefusalCase{"EndlessHead", "GET /any HTTP/1.1\r\nX: " + std::string(3000, 'x'),
                    "HTTP/1.1 431 Request Header Fields Too Large"},
        RefusalCase{"ChunkedBody", "POST /any HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
                    "HTTP/1.1 501 Not Implemented"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exception thrown by the handler has to be caught inside the server and become a 500; one
// that escaped a thread would end the test program.
TEST_F(SimHttpServer, AnswersUnknownPathsAndFailingHandlers) {
  StartWith();
  const std::pair<const char*, const char*> cases[] = {
      {"GET /nowhere HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /throws HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 500 Internal Server Error"},
  };
  for (const auto& [request, statusLine] : cases) {
    // Each request asks for the connection to be closed, so each needs a client of its own.
    RawClient client(m_server->Port());
    client.Send(request);
    std::string reply = client.ReadUntilClosed();
    EXPECT_EQ(StatusLine(reply), statusLine);
  }
  EXPECT_EQ(m_server->RequestCount(), 2u);  // both were well-formed requests
}

TEST_F(SimHttpServer, AnswersContinueBeforeReadingAnExpectedBody) {
  StartWith();
  RawClient client(m_server->Port());
  client.Send("POST /any HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\nConnection: close\r\n\r\n");
  // The body is still held back here, so a server that waited for it first would send nothing and
  // this read would time out empty. The exact match also shows that the final reply does not come
  // early.
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  client.Send("body");
  EXPECT_EQ(StatusLine(client.ReadUntilClosed()), "HTTP/1.1 200 OK");
  ASSERT_EQ(m_server->RequestCount(), 1u);
  EXPECT_EQ(m_server->Requests()[0].body, "body");
}

// The head still announces 10 bytes, the length of "any method", though none follow. Reading until
// the connection closes is what proves that the body was left out.
TEST_F(SimHttpServer, HeadRepliesCarryNoBody) {
  StartWith();
  RawClient client(m_server->Port());
  client.Send("HEAD /any HTTP/1.0\r\n\r\n");  // HTTP/1.0 closes after the reply
  EXPECT_EQ(client.ReadUntilClosed(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 10\r\n"
            "Connection: close\r\n\r\n");
}

TEST_F(SimHttpServer, ConnectionsBeyondTheLimitAreClosedAtOnce) {
  simhttp::ServerLimits limits;
  limits.maxConnections = 1;
  StartWith(limits);
  RawClient held(m_server->Port());
  held.Send("GET /silent HTTP/1.1\r\n\r\n");
  // Without this wait the second client could be accepted first and take the only place. The
  // silent reply then keeps the first connection open for the rest of the test.
  ASSERT_TRUE(m_server->WaitForRequests(1, 10s));
  RawClient refused(m_server->Port());
  // The refusal shows as a close without any bytes, not as a failed connect, which is why
  // connected() is not checked.
  EXPECT_EQ(refused.ReadUntilClosed(), "");
  EXPECT_EQ(m_server->RequestCount(), 1u);
}

TEST_F(SimHttpServer, RequestLogKeepsTheNewestWithinItsLimit) {
  simhttp::ServerLimits limits;
  limits.maxLoggedRequests = 2;
  StartWith(limits);
  RawClient client(m_server->Port());
  client.Send("GET /any?1 HTTP/1.1\r\n\r\nGET /any?2 HTTP/1.1\r\n\r\nGET /any?3 HTTP/1.1\r\nConnection: close\r\n\r\n");
  // The replies do not matter here; waiting for the close makes sure the third request has been
  // handled before the log is read.
  client.ReadUntilClosed();
  auto requests = m_server->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/any?2");
  EXPECT_EQ(requests[1].target, "/any?3");
}

// Stop must not wait for silent or slow replies, nor for idle clients.
TEST_F(SimHttpServer, StopEndsPendingRepliesAndIdleConnections) {
  StartWith();
  RawClient silent(m_server->Port());
  silent.Send("GET /silent HTTP/1.1\r\n\r\n");
  RawClient slow(m_server->Port());
  slow.Send("GET /slow HTTP/1.1\r\n\r\n");
  RawClient idle(m_server->Port());
  // Both replies must be pending before Stop is called, or the test would prove nothing about
  // them. The idle client sends no request and so is not counted.
  ASSERT_TRUE(m_server->WaitForRequests(2, 10s));
  m_server->Stop();
  // Bytes sent before the stop would still be readable now, so an empty text shows that neither
  // pending reply had sent even its head.
  EXPECT_EQ(silent.ReadUntilClosed(), "");
  EXPECT_EQ(slow.ReadUntilClosed(), "");
  EXPECT_EQ(idle.ReadUntilClosed(), "");
  m_server->Stop();  // a second stop is harmless
}

// A dripping reply sends its whole head and the first piece of its body at
// once; the next piece is an hour away, so what arrived is all there is.
TEST_F(SimHttpServer, ADrippingReplySendsItsHeadAtOnceAndItsBodyInPieces) {
  StartWith();
  RawClient client(m_server->Port());
  client.Send("GET /drip HTTP/1.1\r\n\r\n");
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n\r\n";
  // The marker is the entire expected text, so the read ends as soon as the "a" of "abc" is there.
  // The head already announces all 3 bytes.
  EXPECT_EQ(client.ReadUntil(head + "a"), head + "a");
  m_server->Stop();
  // Stop drops the rest of the reply: "bc" must not be sent in a hurry on the way out.
  EXPECT_EQ(client.ReadUntilClosed(), "");
}

// A refused Start must leave its object usable, since `other` fails on the busy port and later
// starts on that same port.
TEST_F(SimHttpServer, StartRefusesABusyPortAndASecondStart) {
  StartWith();
  EXPECT_FALSE(m_server->Start());
  simhttp::Server other;
  EXPECT_FALSE(other.Start(m_server->Port()));
  // Read while the server still runs, so the check does not depend on what Port() gives after
  // Stop.
  std::uint16_t port = m_server->Port();
  m_server->Stop();
  EXPECT_TRUE(other.Start(port));  // free again once stopped
  EXPECT_EQ(other.BaseUrl(), "http://127.0.0.1:" + std::to_string(port));
}

}  // namespace
