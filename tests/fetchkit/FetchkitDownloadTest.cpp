// Downloads of CFetchkit into files: bytes written unchanged, progress
// reports, and the cases that do and do not create the file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "FetchkitTestSupport.h"
#include "WorkFolder.h"
#include "simhttp/Server.h"

namespace {

using fetchkit_test::RefusingPort;
using fetchkit_test::Response;
using simhttp::Reply;
using testing_support::ReadFileBytes;
using testing_support::WorkFolder;
using testing_support::WriteFileBytes;

// Every byte value, many times over: large enough to arrive in many blocks.
std::string BinaryBody() {
  std::string body;
  for (int round = 0; round < 2048; ++round) {
    // Each round starts one value later than the one before: round 0 runs 0 to 255, round 1 runs 1
    // to 255 and then 0. A lost or doubled run of 256 bytes therefore shifts the content instead
    // of going unseen. The whole is 2048 * 256 = 524288 bytes.
    for (int value = 0; value < 256; ++value) body.push_back(static_cast<char>((value + round) & 0xFF));
  }
  return body;
}

// Handed to the download as the untyped data pointer and filled by RecordProgress. It must outlive
// the call, and it keeps only the latest totals, not a history.
struct ProgressLog {
  int calls = 0;
  double lastTotal = 0;
  double lastNow = 0;
  bool abortOnData = false;
};

int RecordProgress(void* data, double downloadTotal, double downloadNow, double, double) {
  auto* log = static_cast<ProgressLog*>(data);
  ++log->calls;
  log->lastTotal = downloadTotal;
  log->lastNow = downloadNow;
  // A nonzero result asks for the stop. Waiting for downloadNow > 0 lets reports made before the
  // first body byte pass, so a stopped transfer has begun to deliver data.
  return log->abortOnData && downloadNow > 0 ? 1 : 0;
}

class FetchkitDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // The method "*" lets one route serve both the GET and the POST tests.
    m_server.Route("*", "/label.pdf", Reply::Bytes(m_body, "application/pdf"));
    m_server.Route("*", "/echo", Reply::Text("ok"));
    ASSERT_TRUE(m_server.Start());
  }

  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  const std::string m_body = BinaryBody();
  // The tests use bare file names such as label.pdf, which resolve against the current directory,
  // so they count on this folder being it.
  WorkFolder m_folder;
  simhttp::Server m_server;
};

TEST_F(FetchkitDownload, GetWritesTheBodyByteForByteAndReportsProgress) {
  CFetchkit fetch;
  fetch.AddParam("id", "7");
  ProgressLog progress;
  EXPECT_TRUE(fetch.DownloadFile_Get(Url("/label.pdf").c_str(), "label.pdf", RecordProgress, &progress));
  EXPECT_EQ(ReadFileBytes("label.pdf"), m_body);
  EXPECT_GT(progress.calls, 0);
  // The last report must show the finished state, with total and received both at 524288.
  EXPECT_EQ(progress.lastTotal, static_cast<double>(m_body.size()));
  EXPECT_EQ(progress.lastNow, static_cast<double>(m_body.size()));
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/label.pdf?id=7");
}

TEST_F(FetchkitDownload, PostSendsThePendingTextAsBodyAndGetsWithoutIt) {
  for (bool withParams : {true, false}) {
    SCOPED_TRACE(withParams);
    // The fixture's server lives through both rounds, so without this the second would count two
    // requests.
    m_server.ClearRequests();
    CFetchkit fetch;
    if (withParams) {
      fetch.AddParam("order_id", "A1@B2");
      // These two bytes are not valid UTF-8, so an unchanged body shows that the text is neither
      // converted nor escaped. The space also ends the hex escape, which would otherwise take in a
      // following hex digit.
      fetch.AddParam("tname", "\xD6\xD0 w");
    }
    EXPECT_TRUE(fetch.DownloadFile_Post(Url("/label.pdf").c_str(), "label.pdf", nullptr, nullptr));
    EXPECT_EQ(ReadFileBytes("label.pdf"), m_body);
    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // With nothing pending there is no body to post, and the same call goes out as a GET.
    EXPECT_EQ(requests[0].method, withParams ? "POST" : "GET");
    EXPECT_EQ(requests[0].target, "/label.pdf");
    EXPECT_EQ(requests[0].body, withParams ? "order_id=A1@B2&tname=\xD6\xD0 w" : "");
  }
}

TEST_F(FetchkitDownload, AnExistingFileIsReplaced) {
  // Longer than the reply on purpose: writing over the old file without truncating it would leave
  // a tail of x after "short".
  WriteFileBytes("label.pdf", std::string(m_body.size() * 2, 'x'));
  m_server.Route("GET", "/short", Reply::Bytes("short"));
  CFetchkit fetch;
  EXPECT_TRUE(fetch.DownloadFile_Get(Url("/short").c_str(), "label.pdf", nullptr, nullptr));
  EXPECT_EQ(ReadFileBytes("label.pdf"), "short");
}

// The progress function can stop the transfer; the file was created, so the
// call still counts as done and holds what arrived before the stop. The body
// comes in pieces with pauses, so the stop always lands before its end,
// however fast loopback is.
TEST_F(FetchkitDownload, ProgressFunctionCanStopTheTransfer) {
  // 8 MiB in pieces of 64 KiB makes 128 pieces, so with 50 ms between them the full body would
  // take about six seconds.
  m_server.Route("GET", "/big", Reply::Slow(Reply::Bytes(std::string(8 * 1024 * 1024, 'b')),
                                            std::chrono::milliseconds(0), 64 * 1024,
                                            std::chrono::milliseconds(50)));
  ProgressLog progress;
  progress.abortOnData = true;
  CFetchkit fetch;
  EXPECT_TRUE(fetch.DownloadFile_Get(Url("/big").c_str(), "big.bin", RecordProgress, &progress));
  EXPECT_GT(progress.calls, 0);
  EXPECT_LT(std::filesystem::file_size("big.bin"), 8u * 1024 * 1024);
}

// Failures after the file exists still answer true; the file keeps whatever
// the server sent, error page or partial body.
TEST_F(FetchkitDownload, FailedTransfersStillAnswerTrueWithWhatArrived) {
  RefusingPort nobody;
  m_server.Route("GET", "/cut", Reply::CutOff("%PDF-1.4 partial", 50000));
  // Each pair is a URL and the file content it must leave: nothing when the connection is refused,
  // the 16 bytes sent before the cut, and the error page for a path without a route. A true result
  // alone thus does not tell a caller that the download succeeded.
  const std::pair<std::string, std::string> cases[] = {
      {nobody.Url("/label.pdf"), ""},
      {Url("/cut"), "%PDF-1.4 partial"},
      {Url("/missing.pdf"), Reply::NotFound().body},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    CFetchkit fetch;
    EXPECT_TRUE(fetch.DownloadFile_Get(url.c_str(), "out.pdf", nullptr, nullptr));
    EXPECT_EQ(ReadFileBytes("out.pdf"), expected);
  }
}

TEST_F(FetchkitDownload, MissingFolderFailsAndKeepsThePendingParameters) {
  for (bool post : {false, true}) {
    SCOPED_TRACE(post);
    m_server.ClearRequests();
    CFetchkit fetch;
    fetch.AddParam("kept", "1");
    const char* path = "no-such-folder/label.pdf";
    std::string url = Url("/label.pdf");
    // Opening the target file fails first, so both variants must return before any request and
    // leave the parameters pending.
    EXPECT_FALSE(post ? fetch.DownloadFile_Post(url.c_str(), path, nullptr, nullptr)
                      : fetch.DownloadFile_Get(url.c_str(), path, nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists("no-such-folder"));
    EXPECT_EQ(m_server.RequestCount(), 0u);  // nothing was sent

    Response reply;
    // The same object is used again: the kept parameter can only reach this query if the failed
    // call did not clear it.
    fetch.DoGet(Url("/echo").c_str(), &reply.text, nullptr, false, false);
    auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/echo?kept=1");
  }
}

}  // namespace
