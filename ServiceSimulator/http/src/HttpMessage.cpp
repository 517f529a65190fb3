/*
 * Builds canned replies, turns a reply's head into wire text and looks up headers and the parts of
 * a request target. The factories stack: NotFound and Redirect go through Html, which like Bytes
 * goes through Text, while Slow and Dripping take a finished reply and change just its pacing.
 * Nothing here sends or waits; delays, silence and false lengths are plain fields that the session
 * acts on when it sends the reply.
 */
#include "simhttp/HttpMessage.h"

#include <utility>

#include "TextCase.h"

namespace simhttp {

// The first match wins when a name repeats. A missing header and one with an empty value both give
// an empty string.
std::string FindHeader(const Headers& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (EqualsIgnoringCase(header.name, name)) return header.value;
  }
  return {};
}

std::string Request::Path() const { return target.substr(0, target.find('?')); }

// Splits at the first '?', so "/a?b?c" gives "b?c". Nothing is percent-decoded.
std::string Request::Query() const {
  size_t mark = target.find('?');
  return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

Reply Reply::Text(std::string body, std::string contentType, int status) {
  Reply reply;
  reply.status = status;
  reply.headers.push_back({"Content-Type", std::move(contentType)});
  reply.body = std::move(body);
  return reply;
}

Reply Reply::Html(std::string body, int status) { return Text(std::move(body), "text/html; charset=utf-8", status); }

Reply Reply::Bytes(std::string body, std::string contentType) { return Text(std::move(body), std::move(contentType)); }

Reply Reply::Redirect(std::string location, int status) {
  Reply reply = Html("<html><body>Moved</body></html>", status);
  reply.headers.push_back({"Location", std::move(location)});
  return reply;
}

// CutOff("abc", 10) announces 10 bytes but sends 3, and the session then closes the connection,
// leaving the client 7 bytes short.
Reply Reply::CutOff(std::string sentBody, std::size_t declaredLength) {
  Reply reply = Bytes(std::move(sentBody));
  reply.declaredLength = declaredLength;
  return reply;
}

Reply Reply::Silent() {
  Reply reply;
  reply.silent = true;
  return reply;
}

// Replaces any pacing the reply already had. A chunk size of 0 means no splitting: everything goes
// out at once after the first delay.
Reply Reply::Slow(Reply reply, std::chrono::milliseconds delayBeforeReply, std::size_t chunkSize,
                  std::chrono::milliseconds delayBetweenChunks) {
  reply.delayBeforeReply = delayBeforeReply;
  reply.chunkSize = chunkSize;
  reply.delayBetweenChunks = delayBetweenChunks;
  return reply;
}

Reply Reply::Dripping(Reply reply, std::size_t chunkSize, std::chrono::milliseconds delayBetweenChunks) {
  reply = Slow(std::move(reply), std::chrono::milliseconds(0), chunkSize, delayBetweenChunks);
  // Without this flag the status line and headers would be cut into chunks along with the body.
  reply.headAtOnce = true;
  return reply;
}

Reply Reply::NotFound() {
  return Html(
      "<html><head><title>404 Not Found</title></head>"
      "<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p></body></html>",
      404);
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

// The length is passed in rather than taken from reply.body, so a reply can announce a size it
// does not keep. With withoutLength set, the end of the connection has to mark the end of the
// body.
std::string SerializeReplyHead(const Reply& reply, std::size_t contentLength, bool closeConnection) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " ";
  head += ReasonPhrase(reply.status);
  head += "\r\n";
  for (const auto& header : reply.headers) {
    // The server frames the message itself.
    if (EqualsIgnoringCase(header.name, "Content-Length") || EqualsIgnoringCase(header.name, "Connection")) continue;
    head += header.name + ": " + header.value + "\r\n";
  }
  if (!reply.withoutLength) head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
  if (closeConnection) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace simhttp
