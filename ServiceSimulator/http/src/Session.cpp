/*
 * Speaks HTTP on one connection: reads a head, checks it, reads the body, gets a reply from the
 * callback and sends it with the pacing or faults it asks for. Run repeats this until a step
 * returns Close, then lingers so the client can still read the last reply. Bytes received past the
 * current request stay in m_buffer and begin the next one, which is what makes pipelined requests
 * work. Requests refused here never reach the callback.
 */
#include "Session.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "RequestHead.h"
#include "TextCase.h"

namespace simhttp {

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

enum class Next { KeepOpen, Close };

// Holds references only, so the channel, limits and callback must outlive it.
class Session {
 public:
  Session(SocketChannel& channel, const ServerLimits& limits, const std::function<Reply(const Request&)>& answer)
      : m_channel(channel), m_limits(limits), m_answer(answer) {}

  void Run() {
    while (ServeOne() == Next::KeepOpen) {
    }
    m_channel.Linger();
  }

 private:
  Next ServeOne() {
    size_t headEnd = 0;
    if (!ReadHead(headEnd)) return Next::Close;
    // Catches both a complete head over the limit and the unfinished one for which ReadHead
    // reports the buffer size.
    if (headEnd > m_limits.maxHeaderBytes) return Refuse(431);

    Request request;
    bool parsed = ParseRequestHead(std::string_view(m_buffer).substr(0, headEnd), request);
    // Drops the head and its empty line, so from here the buffer starts with the body.
    m_buffer.erase(0, headEnd + kHeadEnd.size());
    if (!parsed) return Refuse(400);

    size_t bodyLength = 0;
    switch (ReadBodyFraming(request.headers, bodyLength)) {
      case BodyFraming::Length: break;
      case BodyFraming::Malformed: return Refuse(400);
      case BodyFraming::Unsupported: return Refuse(501);
    }
    // Checked before "100 Continue" and before any body read, so an oversized upload is turned
    // down on its announced length.
    if (bodyLength > m_limits.maxBodyBytes) return Refuse(413);
    // The interim reply is skipped when the whole body has already arrived.
    if (ClientExpectsContinue(request) && m_buffer.size() < bodyLength &&
        !m_channel.SendAll("HTTP/1.1 100 Continue\r\n\r\n", m_limits.idleTimeout)) {
      return Next::Close;
    }
    while (m_buffer.size() < bodyLength) {
      // Asks for just the missing bytes, so a body read never takes in part of the next request.
      if (!Read(bodyLength - m_buffer.size())) return Next::Close;
    }
    request.body = m_buffer.substr(0, bodyLength);
    m_buffer.erase(0, bodyLength);

    return Send(request, m_answer(request));
  }

  // Reads until the buffer holds a whole head; false when the connection
  // ended first. A head too large stops reading and is refused by the caller.
  bool ReadHead(size_t& headEnd) {
    for (;;) {
      // Blank lines before a request are tolerated.
      size_t skip = 0;
      while (m_buffer.compare(skip, 2, "\r\n") == 0) skip += 2;
      m_buffer.erase(0, skip);
      headEnd = m_buffer.find(kHeadEnd);
      if (headEnd != std::string::npos) return true;
      if (m_buffer.size() > m_limits.maxHeaderBytes) {
        headEnd = m_buffer.size();
        return true;
      }
      if (!Read(m_limits.maxHeaderBytes + kHeadEnd.size())) return false;
    }
  }

  bool Read(size_t maxBytes) {
    return m_channel.ReadSome(m_buffer, maxBytes, m_limits.idleTimeout) == SocketChannel::ReadResult::Data;
  }

  // Closes after the error, because the refused request's body may be unread and would be taken
  // for the next head.
  Next Refuse(int status) {
    Reply reply = Reply::Text(std::string(ReasonPhrase(status)) + "\n", "text/plain; charset=utf-8", status);
    m_channel.SendAll(SerializeReplyHead(reply, reply.body.size(), true) + reply.body, m_limits.idleTimeout);
    return Next::Close;
  }

  Next Send(const Request& request, const Reply& reply) {
    if (reply.silent) {
      m_channel.WaitUntilGone();
      return Next::Close;
    }
    if (!m_channel.Pause(reply.delayBeforeReply)) return Next::Close;

    size_t announced = reply.declaredLength.value_or(reply.body.size());
    // Normally the shorter length is sent: 2 announced with a 5-byte body sends 2, and the
    // connection can stay open. With lengthLies all 5 go out.
    size_t sentBodyLength = reply.lengthLies ? reply.body.size() : std::min(announced, reply.body.size());
    bool cutOff = announced != sentBodyLength;
    // After a mismatch the client cannot tell where the next reply starts, and without a length
    // just the close marks the end of the body.
    bool close = cutOff || reply.withoutLength || ClientWantsClose(request) ||
                 EqualsIgnoringCase(FindHeader(reply.headers, "Connection"), "close");
    std::string wire = SerializeReplyHead(reply, announced, close);
    // Must be taken before the body is appended, while the wire text is the head alone. At 0 the
    // head is paced together with the body.
    const std::size_t headLength = reply.headAtOnce ? wire.size() : 0;
    // A HEAD reply announces the body's length but carries no body.
    if (request.method != "HEAD") wire.append(reply.body, 0, sentBodyLength);

    if (!m_channel.SendAll(std::string_view(wire).substr(0, headLength), m_limits.idleTimeout)) return Next::Close;
    if (!SendPaced(std::string_view(wire).substr(headLength), reply)) return Next::Close;
    return close ? Next::Close : Next::KeepOpen;
  }

  // With a chunk size of 10, 25 bytes go out as 10, 10 and 5 with two pauses; none follows the
  // last piece.
  bool SendPaced(std::string_view wire, const Reply& reply) {
    if (reply.chunkSize == 0) return m_channel.SendAll(wire, m_limits.idleTimeout);
    while (!wire.empty()) {
      size_t piece = std::min(reply.chunkSize, wire.size());
      if (!m_channel.SendAll(wire.substr(0, piece), m_limits.idleTimeout)) return false;
      wire.remove_prefix(piece);
      if (!wire.empty() && !m_channel.Pause(reply.delayBetweenChunks)) return false;
    }
    return true;
  }

  SocketChannel& m_channel;
  const ServerLimits& m_limits;
  const std::function<Reply(const Request&)>& m_answer;
  std::string m_buffer;  // received bytes not yet consumed
};

}  // namespace

void ServeConnection(SocketChannel& channel, const ServerLimits& limits,
                     const std::function<Reply(const Request&)>& answer) {
  Session(channel, limits, answer).Run();
}

}  // namespace simhttp
