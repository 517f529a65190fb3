// What every transfer is held to besides time: the schemes it speaks (a
// server or a page may name any address, and libcurl knows many schemes
// that read local files), the size cap a download sets, and the program's
// shutdown, which ends a transfer under way however slow its server is.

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
using testing_support::ReadFileBytes;
using testing_support::WorkFolder;
using testing_support::WriteFileBytes;

class FetchkitLimits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_server.Start()); }
  void TearDown() override { CFetchkit::SetShuttingDown(false); }
  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  WorkFolder m_folder;
  simhttp::Server m_server;
};

TEST_F(FetchkitLimits, OnlyHttpAndHttpsAreSpokenRedirectsIncluded) {
  const std::string secret = (m_folder.path() / "secret.txt").string();
  WriteFileBytes(secret, "a local file no server may have");
  m_server.Route("*", "/to-file", Reply::Redirect("file://" + secret));
  m_server.Route("*", "/to-page", Reply::Redirect(Url("/page")));
  m_server.Route("*", "/page", Reply::Text("the page"));

  for (const std::string& address : {"file://" + secret, "FILE://" + secret, std::string("dict://127.0.0.1:1/x"),
                                     std::string("gopher://127.0.0.1:1/x")}) {
    SCOPED_TRACE(address);
    CFetchkit text;
    Response reply;
    EXPECT_EQ(text.DoGet(address.c_str(), &reply.text, nullptr, false, true), 0u);
    EXPECT_EQ(reply.str(), "");
    EXPECT_FALSE(text.TransferSucceeded());
    CFetchkit download;
    EXPECT_TRUE(download.DownloadFile_Get(address.c_str(), "copy.txt", nullptr, nullptr));
    EXPECT_EQ(ReadFileBytes("copy.txt"), "");
    EXPECT_FALSE(download.TransferSucceeded());
  }

  // A server's redirect to a local file is not followed.
  CFetchkit redirected;
  Response reply;
  redirected.DoGet(Url("/to-file").c_str(), &reply.text, nullptr, false, true);
  EXPECT_EQ(reply.str().find("no server may have"), std::string::npos) << reply.str();
  EXPECT_FALSE(redirected.TransferSucceeded());

  // One to a page is.
  CFetchkit followed;
  Response page;
  EXPECT_EQ(followed.DoGet(Url("/to-page").c_str(), &page.text, nullptr, false, true), 8u);
  EXPECT_EQ(page.str(), "the page");
  EXPECT_TRUE(followed.TransferSucceeded());
}

TEST_F(FetchkitLimits, ADownloadStopsAtItsSizeCapWhetherAnnouncedOrNot) {
  constexpr std::uint64_t kCap = 64 * 1024;
  m_server.Route("*", "/at-cap", Reply::Bytes(std::string(kCap, 'a')));
  m_server.Route("*", "/over-cap", Reply::Bytes(std::string(kCap + 1, 'o')));
  HandServedReply unannounced("HTTP/1.0 200 OK\r\nContent-Type: application/pdf\r\n\r\n", std::string(16 * 1024, 'u'),
                              64);  // 1 MiB, ending only with the connection
  const struct {
    std::string url;
    bool whole;
  } cases[] = {{Url("/at-cap"), true}, {Url("/over-cap"), false}, {unannounced.Url(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    CFetchkit fetch;
    fetch.SetSizeLimit(kCap);
    EXPECT_TRUE(fetch.DownloadFile_Get(c.url.c_str(), "body.bin", nullptr, nullptr));
    EXPECT_EQ(fetch.TransferSucceeded(), c.whole);
    const auto size = std::filesystem::file_size("body.bin");
    EXPECT_LE(size, kCap);
    if (c.whole) {
      EXPECT_EQ(size, kCap);
    }
  }
}

TEST_F(FetchkitLimits, ATextReplyTakesTheSmallerCap) {
  m_server.Route("*", "/reply", Reply::Text(std::string(2000, 'r')));
  CFetchkit capped;
  capped.SetSizeLimit(1000);
  Response over;
  EXPECT_EQ(capped.DoGet(Url("/reply").c_str(), &over.text, nullptr, false, false), 0u);
  EXPECT_FALSE(capped.TransferSucceeded());
  CFetchkit roomy;
  roomy.SetSizeLimit(2000);
  Response whole;
  EXPECT_EQ(roomy.DoGet(Url("/reply").c_str(), &whole.text, nullptr, false, false), 2000u);
  EXPECT_TRUE(roomy.TransferSucceeded());
}

// A server that never answers or trickles a byte now and then would hold
// the transfer up to its limits (here a minute and more); the shutdown ends
// it at once, and later requests do not start at all.
TEST_F(FetchkitLimits, TheShutdownEndsATransferUnderWayAndRefusesNewOnes) {
  m_server.Route("*", "/silent", Reply::Silent());
  m_server.Route("*", "/trickle", Reply::Slow(Reply::Bytes(std::string(1000, 't')), 0ms, 1, 500ms));
  const struct {
    const char* path;
    bool download;
  } cases[] = {{"/silent", false}, {"/silent", true}, {"/trickle", false}, {"/trickle", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.download ? " download" : " text"));
    CFetchkit::SetShuttingDown(false);
    m_server.ClearRequests();
    const std::string url = Url(c.path);
    auto pending = std::async(std::launch::async, [url, download = c.download] {
      CFetchkit fetch;
      fetch.SetTimeLimit(120s);
      if (download) {
        fetch.DownloadFile_Get(url.c_str(), "held.bin", nullptr, nullptr);
      } else {
        Response reply;
        fetch.DoPost(url.c_str(), &reply.text, nullptr, false, false);
      }
      return fetch.TransferSucceeded();
    });
    ASSERT_TRUE(m_server.WaitForRequests(1, 30s));
    const auto asked = std::chrono::steady_clock::now();
    CFetchkit::SetShuttingDown(true);
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready) << "the shutdown did not end the transfer";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    RecordProperty(std::string("stop_ms") + c.path + (c.download ? "_download" : "_text"), took.count());
    EXPECT_LT(took, 20s) << "ended by a limit, not by the shutdown";
    EXPECT_FALSE(pending.get());
  }

  // While shutting down nothing reaches the server.
  m_server.ClearRequests();
  CFetchkit late;
  Response none;
  EXPECT_EQ(late.DoGet(Url("/page").c_str(), &none.text, nullptr, false, false), 0u);
  EXPECT_EQ(m_server.RequestCount(), 0u);

  // A new start in the same process speaks again.
  CFetchkit::SetShuttingDown(false);
  m_server.Route("*", "/page", Reply::Text("again"));
  CFetchkit again;
  Response reply;
  EXPECT_EQ(again.DoGet(Url("/page").c_str(), &reply.text, nullptr, false, false), 5u);
  EXPECT_TRUE(again.TransferSucceeded());
}

}  // namespace
