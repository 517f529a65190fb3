/*
 * Checks and splits a request head, then answers what it implies for the body and the connection.
 * ParseRequestHead runs first and fills the request; the other functions read the headers it
 * stored. Parsing is strict: a line that does not fit fails the whole head instead of being
 * skipped. The functions keep no state and work on views, copying text when it is stored in the
 * request.
 */
#include "RequestHead.h"

#include <limits>

#include "TextCase.h"

namespace simhttp {

namespace {

// RFC 9110 token characters (methods and header names).
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Cuts at the first and last space: in "GET /a?x=1 HTTP/1.1" these are at 3 and 10, which leaves a
// target of 6 characters. A line with a single space has no version and fails, as does a target
// with a space inside.
bool ParseRequestLine(std::string_view line, Request& request) {
  size_t firstSpace = line.find(' ');
  size_t lastSpace = line.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return false;
  std::string_view method = line.substr(0, firstSpace);
  std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  std::string_view version = line.substr(lastSpace + 1);
  if (!IsToken(method) || target.empty() || target.find(' ') != std::string_view::npos) return false;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  request.method = method;
  request.target = target;
  request.version = version;
  return true;
}

// The first colon ends the name, so values may contain colons. "Host : x" fails because a blank is
// not a token character. Repeated names are kept as separate entries in arrival order.
bool ParseHeaderLine(std::string_view line, Headers& headers) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  headers.push_back({std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1)))});
  return true;
}

bool ParseDecimal(std::string_view digits, std::size_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    std::size_t digit = static_cast<std::size_t>(c - '0');
    // Tests before multiplying, since the product could wrap. With a 64-bit size_t,
    // 1844674407370955161 may still take a final 5, the largest value, but a 6 is refused.
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// Compares whole list items, so "keep-alive, Close" contains "close" but "closed" does not.
bool HasToken(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    size_t comma = list.find(',');
    if (EqualsIgnoringCase(TrimBlanks(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

// On false the request may already be partly filled, so callers should not use it.
bool ParseRequestHead(std::string_view head, Request& request) {
  size_t lineEnd = head.find("\r\n");
  if (!ParseRequestLine(head.substr(0, lineEnd), request)) return false;
  request.headers.clear();
  while (lineEnd != std::string_view::npos) {
    head.remove_prefix(lineEnd + 2);
    lineEnd = head.find("\r\n");
    // Every header line starts with its name; folded continuation lines
    // (leading blank) are obsolete and refused.
    if (!ParseHeaderLine(head.substr(0, lineEnd), request.headers)) return false;
  }
  return true;
}

// Headers are judged in order and the first problem decides the result. Content-Length sent twice
// as 5 and 5 is accepted; 5 and 6 conflict, because the end of the body would be ambiguous.
BodyFraming ReadBodyFraming(const Headers& headers, std::size_t& bodyLength) {
  bodyLength = 0;
  bool lengthSeen = false;
  for (const auto& header : headers) {
    if (EqualsIgnoringCase(header.name, "Transfer-Encoding")) return BodyFraming::Unsupported;
    if (!EqualsIgnoringCase(header.name, "Content-Length")) continue;
    std::size_t length = 0;
    if (!ParseDecimal(header.value, length)) return BodyFraming::Malformed;
    if (lengthSeen && length != bodyLength) return BodyFraming::Malformed;
    bodyLength = length;
    lengthSeen = true;
  }
  return BodyFraming::Length;
}

bool ClientWantsClose(const Request& request) {
  std::string connection = request.Header("Connection");
  if (HasToken(connection, "close")) return true;
  // HTTP/1.1 connections stay open unless told otherwise; HTTP/1.0 ones close unless the client
  // asks for keep-alive.
  return request.version == "HTTP/1.0" && !HasToken(connection, "keep-alive");
}

bool ClientExpectsContinue(const Request& request) {
  return EqualsIgnoringCase(request.Header("Expect"), "100-continue");
}

}  // namespace simhttp
