// Replies that would hold or flood the caller: a reply larger than any text
// reply may be, a server that trickles, and one that never answers. Every
// request here must end, and in bounded time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "FetchkitTestSupport.h"
#include "WorkFolder.h"
#include "simhttp/Server.h"

namespace {

using namespace std::chrono_literals;
using fetchkit_test::HandServedReply;
using fetchkit_test::Response;
using simhttp::Reply;

constexpr std::size_t kHundredMegabytes = 100u << 20;

class FetchkitBounds : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Start()); }
  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  // Runs one POST on its own thread; fails the test when it does not end
  // within `bound` (the server is stopped to free it).
  std::pair<uint32_t, std::string> PostWithin(const std::string& url, long timeLimit, std::chrono::seconds bound) {
    auto pending = std::async(std::launch::async, [url, timeLimit] {
      CFetchkit fetch;
      fetch.SetTimeLimit(std::chrono::seconds(timeLimit));
      fetch.AddParam("k", "v");
      Response reply;
      const uint32_t length = fetch.DoPost(url.c_str(), &reply.text, nullptr, false, false);
      return std::make_pair(length, reply.str());
    });
    if (pending.wait_for(bound) != std::future_status::ready) {
      m_server.Stop();
      ADD_FAILURE() << "the request was not bounded";
    }
    return pending.get();
  }

  simhttp::Server m_server;
};

TEST_F(FetchkitBounds, TextRepliesOverTheCapAreNoReply) {
  // Announced by Content-Length: refused before the body is read.
  m_server.Route("*", "/announced", Reply::Bytes(std::string(kHundredMegabytes, 'x')));
  auto [length, text] = PostWithin(Url("/announced"), 0, 120s);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(text, "");

  // Not announced: the reply is given up once it passes the cap.
  HandServedReply endless("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n", std::string(64 * 1024, 'x'),
                         kHundredMegabytes / (64 * 1024));
  CFetchkit fetch;
  Response reply;
  EXPECT_EQ(fetch.DoGet(endless.Url().c_str(), &reply.text, nullptr, false, false), 0u);
  EXPECT_EQ(reply.str(), "");
}

TEST_F(FetchkitBounds, RepliesUpToTheCapArriveWhole) {
  std::string body(CFetchkit::kMaxTextReply, 'y');
  body[body.size() / 2] = 'z';
  m_server.Route("*", "/full", Reply::Bytes(body));
  auto [length, text] = PostWithin(Url("/full"), 0, 120s);
  EXPECT_EQ(length, CFetchkit::kMaxTextReply);
  EXPECT_TRUE(text == body) << "the reply arrived changed";
}

TEST_F(FetchkitBounds, DownloadsAreNotCappedByTheTextLimit) {
  const std::string body(CFetchkit::kMaxTextReply + 4096, 'p');
  m_server.Route("*", "/file", Reply::Bytes(body));
  testing_support::WorkFolder folder;
  const auto path = folder.path() / "file.bin";
  CFetchkit fetch;
  ASSERT_TRUE(fetch.DownloadFile_Get(Url("/file").c_str(), path.c_str(), nullptr, nullptr));
  EXPECT_EQ(std::filesystem::file_size(path), body.size());
}

// The head at once, then two body bytes a second: that passes the stall
// check for ever; only the overall limit ends it.
TEST_F(FetchkitBounds, TrickleEndsAtTheTimeLimitWithWhatArrived) {
  m_server.Route("*", "/trickle", Reply::Dripping(Reply::Text(std::string(2000, 't')), 2, 1000ms));
  const auto start = std::chrono::steady_clock::now();
  auto [length, text] = PostWithin(Url("/trickle"), 2, 30s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_LT(length, 2000u);
  EXPECT_EQ(text, std::string(length, 't'));
}

// Replies that go quiet end at the stall limit, long before the overall
// limit would end them; what arrived before stays.
TEST_F(FetchkitBounds, AQuietReplyEndsAtTheStallLimit) {
  fetchkit_test::ScopedEnv stall("FETCHKIT_STALL_SECONDS", "1");
  m_server.Route("*", "/silent", Reply::Silent());
  m_server.Route("*", "/quiet", Reply::Dripping(Reply::Text("ab"), 1, 1h));
  const struct {
    const char* path;
    const char* arrived;
  } cases[] = {{"/silent", ""}, {"/quiet", "a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    auto [length, text] = PostWithin(Url(c.path), 60, 90s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "ended by the stall limit, not the time limit";
    EXPECT_EQ(text, c.arrived);
  }
}

TEST_F(FetchkitBounds, NeverAnsweringServerEndsAtTheTimeLimit) {
  m_server.Route("*", "/silent", Reply::Silent());
  const auto start = std::chrono::steady_clock::now();
  auto [length, text] = PostWithin(Url("/silent"), 1, 30s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "ended by the limit, not the 60 s stall check";
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(text, "");
}

}  // namespace
