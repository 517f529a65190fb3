#pragma once
// Reading a request's head: the request line and headers as received, and
// what they say about the body and the connection.

#include <cstddef>
#include <string_view>

#include "simhttp/HttpMessage.h"

namespace simhttp {

// Fills method, target, version and headers from the head (the text before
// the empty line that ends it). False for anything malformed.
bool ParseRequestHead(std::string_view head, Request& request);

enum class BodyFraming {
  Length,       // bodyLength bytes follow (0 without Content-Length)
  Malformed,    // unreadable or conflicting Content-Length
  Unsupported,  // Transfer-Encoding, which this server does not read
};
BodyFraming ReadBodyFraming(const Headers& headers, std::size_t& bodyLength);

// The client asked for the connection to end after this exchange.
bool ClientWantsClose(const Request& request);

// The client waits for "100 Continue" before sending the body.
bool ClientExpectsContinue(const Request& request);

}  // namespace simhttp
