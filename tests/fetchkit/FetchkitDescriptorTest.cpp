// Downloads into a descriptor the caller opened: the body lands there and
// nowhere else, within the caller's size cap (announced or counted), time
// limit and stall limit; only http and https, no redirect followed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <future>
#include <ostream>
#include <string>

#include "FetchkitTestSupport.h"
#include "WorkFolder.h"
#include "simhttp/Server.h"

// The ends by name in failure messages.
static void PrintTo(FetchkitDescriptorEnd end, std::ostream* out) {
  switch (end) {
    case FetchkitDescriptorEnd::Complete: *out << "Complete"; return;
    case FetchkitDescriptorEnd::TooLarge: *out << "TooLarge"; return;
    case FetchkitDescriptorEnd::TimedOut: *out << "TimedOut"; return;
    case FetchkitDescriptorEnd::Stalled: *out << "Stalled"; return;
    case FetchkitDescriptorEnd::Refused: *out << "Refused"; return;
    case FetchkitDescriptorEnd::Failed: *out << "Failed"; return;
  }
  *out << static_cast<int>(end);
}

namespace {

using namespace std::chrono_literals;
using fetchkit_test::HandServedReply;
using simhttp::Reply;

constexpr std::uint64_t kCap = 64 * 1024;

class FetchkitDescriptor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Start());
    m_fd = ::open("package", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(m_fd, 0);
  }
  void TearDown() override { ::close(m_fd); }

  // One download on its own thread; the test fails when it does not end
  // within `bound`.
  FetchkitDescriptorResult Download(const std::string& url, std::chrono::milliseconds timeLimit = 10s,
                                    std::chrono::seconds stallLimit = 5s, FETCHKIT_PROGRESS_FUNC progress = nullptr) {
    auto pending = std::async(std::launch::async, [=, fd = m_fd] {
      return FetchkitDownloadToDescriptor({url.c_str(), fd, kCap, timeLimit, stallLimit, progress, nullptr});
    });
    if (pending.wait_for(60s) != std::future_status::ready) {
      m_server.Stop();
      ADD_FAILURE() << "the download was not bounded";
    }
    return pending.get();
  }
  std::string Written() const { return testing_support::ReadFileBytes(m_folder.path() / "package"); }
  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  testing_support::WorkFolder m_folder;
  simhttp::Server m_server;
  int m_fd = -1;
};

TEST_F(FetchkitDescriptor, TheWholeBodyGoesToTheDescriptor) {
  const std::string body(kCap, 'p');  // exactly the cap
  m_server.Route("GET", "/package", Reply::Bytes(body));
  const FetchkitDescriptorResult result = Download(Url("/package"));
  EXPECT_EQ(result.end, FetchkitDescriptorEnd::Complete);
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(result.bytes, body.size());
  EXPECT_EQ(Written(), body);
}

// Every way a reply can fail or overrun: what ended it, and how much of it
// reached the file. Each bound is met by a reply only it can end: a body
// that keeps coming, a byte every 50 ms (twenty times the stall rate of a
// byte a second, so a slow machine's pause cannot bring it near), for 20 s,
// meets only the time limit; the reply that goes quiet is given a time
// limit that would end it far later than the stall limit does.
TEST_F(FetchkitDescriptor, EachBoundAndFailureEndsTheDownload) {
  const std::string big(4 * kCap, 'x');
  m_server.Route("GET", "/announced", Reply::Bytes(big));
  m_server.Route("GET", "/trickle", Reply::Dripping(Reply::Bytes(std::string(400, 't')), 1, 50ms));
  m_server.Route("GET", "/quiet", Reply::Dripping(Reply::Bytes("0123456789"), 1, 1h));
  m_server.Route("GET", "/silent", Reply::Silent());
  m_server.Route("GET", "/error", Reply::Html("<h1>500</h1>", 500));
  m_server.Route("GET", "/cutoff", Reply::CutOff("half", 100));
  m_server.Route("GET", "/moved", Reply::Redirect(Url("/target")));
  m_server.Route("GET", "/target", Reply::Bytes("followed"));
  // Sent by hand: no length, then a low length with a chunked body, which a
  // client must read instead of the length.
  HandServedReply endless("HTTP/1.0 200 OK\r\n\r\n", std::string(16 * 1024, 'y'), 64);
  std::string chunked;
  for (int i = 0; i < 16; ++i) chunked += "4000\r\n" + std::string(0x4000, 'z') + "\r\n";
  HandServedReply lying("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n",
                        chunked + "0\r\n\r\n");
  const struct {
    const char* label;
    std::string url;
    FetchkitDescriptorEnd end;
    std::uint64_t mostBytes;
    std::chrono::milliseconds timeLimit = 2s;
    std::chrono::seconds stallLimit = 1s;
  } cases[] = {
      {"announced over the cap", Url("/announced"), FetchkitDescriptorEnd::TooLarge, 0},
      {"no length, over the cap", endless.Url(), FetchkitDescriptorEnd::TooLarge, kCap},
      {"a lying length", lying.Url(), FetchkitDescriptorEnd::TooLarge, kCap},
      {"a body that keeps coming", Url("/trickle"), FetchkitDescriptorEnd::TimedOut, 399, 4s, 3s},
      {"a head and a byte, then nothing", Url("/quiet"), FetchkitDescriptorEnd::Stalled, 1, 20s, 1s},
      {"never a byte", Url("/silent"), FetchkitDescriptorEnd::Stalled, 0, 20s, 1s},
      {"an error status", Url("/error"), FetchkitDescriptorEnd::Failed, 100},
      {"cut off", Url("/cutoff"), FetchkitDescriptorEnd::Failed, 4},
      {"a redirect is not followed", Url("/moved"), FetchkitDescriptorEnd::Failed, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(::ftruncate(m_fd, 0), 0);
    ASSERT_EQ(::lseek(m_fd, 0, SEEK_SET), 0);
    const auto started = std::chrono::steady_clock::now();
    const FetchkitDescriptorResult result = Download(c.url, c.timeLimit, c.stallLimit);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.end, c.end);
    EXPECT_LE(result.bytes, c.mostBytes);
    EXPECT_EQ(Written().size(), result.bytes);
    if (c.end == FetchkitDescriptorEnd::TimedOut) {
      // libcurl's clock (raw monotonic) may run a little apart from ours.
      EXPECT_GE(took, c.timeLimit * 99 / 100);
    } else if (c.end == FetchkitDescriptorEnd::Stalled) {
      EXPECT_LT(took, c.timeLimit);
    }
  }
  EXPECT_EQ(Written().find("followed"), std::string::npos);
  for (const auto& request : m_server.Requests()) EXPECT_NE(request.target, "/target");
}

TEST_F(FetchkitDescriptor, OnlyHttpAndHttpsAndAnOpenDescriptor) {
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/x", "/etc/passwd"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(Download(url).end, FetchkitDescriptorEnd::Refused);
  }
  EXPECT_EQ(FetchkitDownloadToDescriptor({nullptr, m_fd, kCap, 1s, 1s}).end, FetchkitDescriptorEnd::Refused);
  EXPECT_EQ(FetchkitDownloadToDescriptor({Url("/x").c_str(), -1, kCap, 1s, 1s}).end, FetchkitDescriptorEnd::Refused);
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(m_server.RequestCount(), 0u);
}

// https with a certificate nobody vouches for (made here, served by the
// openssl command line): the transfer fails and writes nothing, as the peer
// check stays on. No server thread of ours: the programs start before any
// thread does (ThreadSanitizer allows no thread after a threaded fork).
TEST(FetchkitDescriptorHttps, AnHttpsServerWithAnUntrustedCertificateIsRefused) {
  testing_support::WorkFolder folder;
  const int fd = ::open("package", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const QString openssl = QStringLiteral("openssl");
  QProcess make;
  make.setWorkingDirectory(QString::fromStdString(folder.path().string()));
  make.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       "key.pem", "-out", "cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(make.waitForFinished(30000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  QProcess server;
  server.setWorkingDirectory(make.workingDirectory());
  server.start(openssl, {"s_server", "-accept", "127.0.0.1:0", "-cert", "cert.pem", "-key", "key.pem", "-www"});
  QString said;
  const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
  for (int i = 0; i < 100 && !accept.match(said).hasMatch() && server.waitForReadyRead(30000); ++i) {
    said += QString::fromUtf8(server.readAllStandardOutput());
  }
  const QRegularExpressionMatch port = accept.match(said);
  ASSERT_TRUE(port.hasMatch()) << said.toStdString();
  const std::string url = "https://127.0.0.1:" + port.captured(1).toStdString() + "/";
  const FetchkitDescriptorResult result = FetchkitDownloadToDescriptor({url.c_str(), fd, kCap, 10s, 5s});
  server.kill();
  server.waitForFinished(30000);
  ::close(fd);
  EXPECT_EQ(result.end, FetchkitDescriptorEnd::Failed);
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_EQ(testing_support::ReadFileBytes(folder.path() / "package"), "");
}

TEST_F(FetchkitDescriptor, TheProgressFunctionCanStopIt) {
  m_server.Route("GET", "/trickle", Reply::Slow(Reply::Bytes("0123456789"), 0ms, 1, 200ms));
  const auto stop = [](void*, double, double, double, double) { return 1; };
  EXPECT_EQ(Download(Url("/trickle"), 10s, 5s, stop).end, FetchkitDescriptorEnd::Failed);
}

}  // namespace
