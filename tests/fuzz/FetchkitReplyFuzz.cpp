// Any bytes as a server's reply to a text request of CFetchkit, served over
// loopback: the first byte picks how it is sent (plain, chunked, without a
// length, cut off) and how it is asked for (GET or POST, with the headers,
// after text already in the buffer), the next two the size cap, the next the
// chunk size; the rest is the body. The reply buffer must start with the
// body's text up to its first NUL, and a body over the cap must come back
// empty.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Fetchkit.h"
#include "FuzzCheck.h"
#include "simhttp/Server.h"

namespace {

enum Flags : std::uint8_t {
  kWithHeaders = 1,
  kPost = 2,
  kChunked = 4,
  kWithoutLength = 8,
  kTextBefore = 16,
  kCutOff = 32,
};

std::mutex g_replyLock;
simhttp::Reply g_reply;

const std::string& ReplyAddress() {
  static simhttp::Server server;
  static const std::string address = [] {
    server.Route("*", "/reply", [](const simhttp::Request&) {
      std::lock_guard guard(g_replyLock);
      return g_reply;
    });
    if (!server.Start()) std::abort();
    return server.BaseUrl() + "/reply";
  }();
  return address;
}

std::string Chunked(const std::string& body, std::size_t chunkSize) {
  static const char kHex[] = "0123456789abcdef";
  std::string encoded;
  for (std::size_t at = 0; at < body.size(); at += chunkSize) {
    const std::size_t length = std::min(chunkSize, body.size() - at);
    std::string size;
    for (std::size_t rest = length; rest > 0; rest /= 16) size.insert(size.begin(), kHex[rest % 16]);
    encoded += size + "\r\n" + body.substr(at, length) + "\r\n";
  }
  return encoded + "0\r\n\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t flags = data[0];
  const std::uint64_t sizeLimit = data[1] | (data[2] << 8);  // 0: the default cap
  const std::size_t chunkSize = data[3] + 1u;
  const std::string body(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::size_t cap = sizeLimit == 0 ? CFetchkit::kMaxTextReply : static_cast<std::size_t>(sizeLimit);

  simhttp::Reply reply = simhttp::Reply::Bytes(body);
  const bool cutOff = (flags & kCutOff) && !(flags & (kChunked | kWithoutLength));
  if (flags & kChunked) {
    reply.headers.push_back({"Transfer-Encoding", "chunked"});
    reply.body = Chunked(body, chunkSize);
    reply.withoutLength = true;
  } else if (flags & kWithoutLength) {
    reply.withoutLength = true;
  } else if (cutOff) {
    reply.declaredLength = body.size() + chunkSize;
  }
  {
    std::lock_guard guard(g_replyLock);
    g_reply = reply;
  }

  const std::string before = (flags & kTextBefore) ? "before:" : "";
  const bool withHeaders = flags & kWithHeaders;
  const bool overCap = body.size() > cap;
  char* text = nullptr;
  std::uint32_t length = 0;
  bool succeeded = false;
  const auto ask = [&] {
    CFetchkit::ReleaseResponse(&text);
    if (!before.empty()) {
      text = static_cast<char*>(std::malloc(before.size() + 1));
      std::memcpy(text, before.c_str(), before.size() + 1);
    }
    CFetchkit fetch;
    fetch.SetTimeLimit(std::chrono::seconds(8));
    fetch.SetSizeLimit(sizeLimit);
    if (flags & kPost) {
      fetch.AddParam("name", "value");
      length = fetch.DoPost(ReplyAddress().c_str(), &text, nullptr, withHeaders, false);
    } else {
      length = fetch.DoGet(ReplyAddress().c_str(), &text, nullptr, withHeaders, false);
    }
    succeeded = fetch.TransferSucceeded();
  };
  ask();
  // A whole reply within the cap must arrive; one more try, so only a
  // failure that repeats counts (a busy machine may drop a connection).
  if (!withHeaders && !overCap && !cutOff && !succeeded) ask();

  FUZZ_CHECK(text != nullptr);
  FUZZ_CHECK(length == std::strlen(text));
  FUZZ_CHECK(length <= before.size() + cap);
  if (!withHeaders) {
    // Each block the connection delivers goes after the text so far and
    // ends at its own first NUL: where the blocks split is the network's
    // choice, so past the body's first NUL only the bound holds.
    const std::string full(text);
    const std::string upToNul = before + body.substr(0, body.find('\0'));
    const auto nuls = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\0'));
    FUZZ_CHECK(full.size() <= before.size() + body.size() - nuls);
    if (overCap) {
      FUZZ_CHECK(length == 0 && !succeeded);
    } else if (cutOff) {
      FUZZ_CHECK(!succeeded);
      const std::size_t common = std::min(full.size(), upToNul.size());
      FUZZ_CHECK(full.compare(0, common, upToNul, 0, common) == 0);
    } else {
      FUZZ_CHECK(succeeded);
      FUZZ_CHECK(full.compare(0, upToNul.size(), upToNul) == 0);
      if (nuls == 0) FUZZ_CHECK(full == before + body);
    }
  }
  CFetchkit::ReleaseResponse(&text);
  return 0;
}
