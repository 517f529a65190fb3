#pragma once
// Serves the requests that arrive on one connection, one after another,
// until the client or the server ends it.

#include <functional>

#include "SocketChannel.h"
#include "simhttp/HttpMessage.h"
#include "simhttp/Server.h"

namespace simhttp {

// `answer` records the request and picks the reply.
void ServeConnection(SocketChannel& channel, const ServerLimits& limits,
                     const std::function<Reply(const Request&)>& answer);

}  // namespace simhttp
