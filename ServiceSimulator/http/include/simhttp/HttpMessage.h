#pragma once
// The request a client sent and the reply a route gives, as the simulator's
// services see them. Texts are bytes, passed through unchanged.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhttp {

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};
using Headers = std::vector<Header>;

// The first header of that name (ASCII case ignored); empty when absent.
std::string FindHeader(const Headers& headers, std::string_view name);

struct Request {
  std::string method;   // "GET", "POST", ...
  std::string target;   // as sent: path, then "?" and the query when there is one
  std::string version;  // "HTTP/1.1"
  Headers headers;      // in the order received
  std::string body;     // exactly the bytes received (Content-Length of them)

  std::string Path() const;   // target before "?"
  std::string Query() const;  // target after "?", empty without one
  std::string Header(std::string_view name) const { return FindHeader(headers, name); }
};

// What a route answers. Content-Length and Connection are written by the
// server; the behaviour fields let a route act as a slow, broken or silent
// service.
struct Reply {
  int status = 200;
  Headers headers;
  std::string body;

  // Wait this long before the first byte goes out.
  std::chrono::milliseconds delayBeforeReply{0};
  // With a chunk size, the whole reply (head and body) goes out in pieces of
  // that many bytes with delayBetweenChunks after each piece.
  std::size_t chunkSize = 0;
  std::chrono::milliseconds delayBetweenChunks{0};
  // Only the body goes out in pieces; the head goes at once.
  bool headAtOnce = false;
  // Content-Length to announce instead of the body's size. Announcing more
  // than is sent makes a cut-off reply: the connection closes after the body.
  std::optional<std::size_t> declaredLength;
  // No Content-Length: the body ends where the server closes the connection
  // (a download whose size the client learns only at its end).
  bool withoutLength = false;
  // Send the whole body even when declaredLength announces less, then close:
  // a reply whose Content-Length lies low.
  bool lengthLies = false;
  // Accept the request and never answer; the connection stays open until
  // the client leaves or the server stops.
  bool silent = false;

  static Reply Text(std::string body, std::string contentType = "text/plain; charset=utf-8", int status = 200);
  static Reply Html(std::string body, int status = 200);
  static Reply Bytes(std::string body, std::string contentType = "application/octet-stream");
  static Reply Redirect(std::string location, int status = 302);
  static Reply CutOff(std::string sentBody, std::size_t declaredLength);
  static Reply Silent();
  // The same reply, sent late and piece by piece.
  static Reply Slow(Reply reply, std::chrono::milliseconds delayBeforeReply, std::size_t chunkSize,
                    std::chrono::milliseconds delayBetweenChunks);
  // The head at once, then the body piece by piece: a transfer whose body
  // keeps coming, however slowly (a client's stall check counts body bytes).
  static Reply Dripping(Reply reply, std::size_t chunkSize, std::chrono::milliseconds delayBetweenChunks);
  // The small page answered for a path no route serves.
  static Reply NotFound();
};

// Standard reason phrase of a status code ("OK", "Not Found", ...).
std::string_view ReasonPhrase(int status);

// The status line and headers of a reply, ending with the empty line.
std::string SerializeReplyHead(const Reply& reply, std::size_t contentLength, bool closeConnection);

}  // namespace simhttp
