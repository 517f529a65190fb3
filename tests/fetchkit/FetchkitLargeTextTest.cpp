// Texts of megabytes, which live in buffers of their own kind: replies, whose
// buffer is sized from the announced Content-Length when there is one
// (whatever the announcement says, the text is what arrived, exactly as for a
// reply without one), and large pending parameters.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "FetchkitTestSupport.h"
#include "simhttp/Server.h"

namespace {

using fetchkit_test::HandServedReply;
using fetchkit_test::Response;
using simhttp::Reply;

constexpr std::size_t kMegabyte = 1u << 20;

// Bytes that differ from position to position, so a block copied to the
// wrong place or twice shows.
std::string Patterned(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
  return text;
}

const std::string& LargeBody() {
  static const std::string body = Patterned(5 * kMegabyte + 123);
  return body;
}

// Text and length of one DoGet, compared whole; gtest would print megabytes.
void ExpectReply(const std::string& url, const std::string& expected) {
  CFetchkit fetch;
  Response reply;
  const auto length = fetch.DoGet(url.c_str(), &reply.text, nullptr, false, false);
  const std::string text = reply.str();
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << "the reply arrived changed";
}

class FetchkitLargeText : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Start()); }
  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  simhttp::Server m_server;
};

TEST_F(FetchkitLargeText, ArrivesWholeWithOrWithoutAnAnnouncedLength) {
  m_server.Route("GET", "/announced", Reply::Bytes(LargeBody()));
  Reply unannounced = Reply::Bytes(LargeBody());
  unannounced.withoutLength = true;
  m_server.Route("GET", "/unannounced", unannounced);
  for (const char* path : {"/announced", "/unannounced"}) {
    SCOPED_TRACE(path);
    ExpectReply(Url(path), LargeBody());
  }
}

TEST_F(FetchkitLargeText, AnnouncedLengthThatLiesOnlySizesTheBuffer) {
  struct Case {
    const char* name;
    std::string announced;  // the Content-Length header's value
    std::string sent;       // the body bytes before the connection closes
    std::string expected;
  };
  const std::string& body = LargeBody();
  const Case cases[] = {
      // The body ends at its announced length; the bytes after it are not read.
      {"shorter than the body", std::to_string(3 * kMegabyte), body, body.substr(0, 3 * kMegabyte)},
      // Cut off: what arrived stays.
      {"longer than the body", std::to_string(body.size() + 4 * kMegabyte), body, body},
      {"the whole cap, short body", std::to_string(CFetchkit::kMaxTextReply), body, body},
      // Over the cap: refused before the body, as if nothing had arrived.
      {"over the cap, short body", std::to_string(CFetchkit::kMaxTextReply + 1), "short", ""},
      {"far over the cap", "9223372036854775807", "short", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandServedReply server("HTTP/1.1 200 OK\r\nContent-Length: " + c.announced + "\r\n\r\n", c.sent);
    ExpectReply(server.Url(), c.expected);
  }
}

// In the last byte, where the text ends however the body was cut into blocks.
TEST_F(FetchkitLargeText, NulEndsTheText) {
  std::string body = LargeBody();
  body.back() = '\0';
  m_server.Route("GET", "/nul", Reply::Bytes(body));
  ExpectReply(Url("/nul"), body.substr(0, body.size() - 1));
}

TEST_F(FetchkitLargeText, HeldTextIsKeptWhenTheBufferGrowsLarge) {
  m_server.Route("GET", "/small", Reply::Text("held:"));
  m_server.Route("GET", "/large", Reply::Bytes(LargeBody()));
  Response reply;
  CFetchkit first;
  first.DoGet(Url("/small").c_str(), &reply.text, nullptr, false, false);
  CFetchkit second;
  EXPECT_EQ(second.DoGet(Url("/large").c_str(), &reply.text, nullptr, false, false), 5 + LargeBody().size());
  CFetchkit third;  // a large buffer grows again
  EXPECT_EQ(third.DoGet(Url("/large").c_str(), &reply.text, nullptr, false, false), 5 + 2 * LargeBody().size());
  EXPECT_TRUE(reply.str() == "held:" + LargeBody() + LargeBody()) << "the held text or a reply changed";
}

TEST_F(FetchkitLargeText, IncludedHeadComesBeforeTheLargeBody) {
  m_server.Route("GET", "/large", Reply::Bytes(LargeBody()));
  CFetchkit fetch;
  Response reply;
  const auto length = fetch.DoGet(Url("/large").c_str(), &reply.text, nullptr, true, false);
  const std::string text = reply.str();
  EXPECT_EQ(length, text.size());
  EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(text.find("\r\nContent-Length: " + std::to_string(LargeBody().size()) + "\r\n"), std::string::npos);
  ASSERT_GT(text.size(), LargeBody().size() + 4);
  EXPECT_TRUE(text.compare(text.size() - LargeBody().size() - 4, std::string::npos, "\r\n\r\n" + LargeBody()) == 0);
}

TEST_F(FetchkitLargeText, LargePendingTextGoesOutUnchanged) {
  m_server.Route("POST", "/form", Reply::Text("ok"));
  const std::string first = Patterned(kMegabyte + kMegabyte / 2);
  const std::string second = Patterned(kMegabyte);
  CFetchkit fetch;
  // Small, then large, then small and large again after it: each pair is
  // joined after the text so far, whatever buffer that text lives in.
  fetch.AddParam("a", "1");
  fetch.AddParam("first", first.c_str());
  fetch.AddParam("b", "2");
  fetch.AddParam("second", second.c_str());
  Response reply;
  EXPECT_EQ(fetch.DoPost(Url("/form").c_str(), &reply.text, nullptr, false, false), 2u);
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].body == "a=1&first=" + first + "&b=2&second=" + second) << "the form body arrived changed";
}

}  // namespace
