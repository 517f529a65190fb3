// Text requests of CFetchkit against a loopback server: what goes on the wire
// and what comes back in the reply buffer.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FetchkitTestSupport.h"
#include "simhttp/Server.h"

namespace {

using namespace std::chrono_literals;
using fetchkit_test::RefusingPort;
using fetchkit_test::Response;
using fetchkit_test::ScopedEnv;
using simhttp::Reply;

using Params = std::vector<std::pair<std::string, std::string>>;

// Each test gets a new fixture, and with it its own server and an empty request log. A test drives
// CFetchkit at that server and then checks both ends: the text left in the caller's pointer, and
// the request the server logged. The parameterised suites below derive from this fixture and so
// share its /echo route, which answers "ok" to every method, as well as its helpers. Tests that
// send several requests either clear the log between them or expect the full count.
class FetchkitRequest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
  // that did not start.
  void SetUp() override {
    m_server.Route("*", "/echo", Reply::Text("ok"));
    ASSERT_TRUE(m_server.Start());
  }

  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  // The pairs come as a vector, not a map, so their order and any repeated names reach AddParam
  // just as the case lists them.
  static void Add(CFetchkit& fetch, const Params& params) {
    for (const auto& [name, value] : params) fetch.AddParam(name.c_str(), value.c_str());
  }

  // Uses EXPECT because ASSERT needs a function that returns void. With an empty log it returns a
  // blank Request, so the caller's comparisons fail in the normal way instead of calling back() on
  // an empty vector, which is undefined.
  simhttp::Request OnlyRequest() const {
    auto requests = m_server.Requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? simhttp::Request{} : requests.back();
  }

  simhttp::Server m_server;
};

TEST_F(FetchkitRequest, PairsJoinInOrderAndARequestConsumesThem) {
  CFetchkit fetch;
  fetch.AddParam("first", "1");
  fetch.AddParam("second", "two");
  Response reply;
  EXPECT_EQ(fetch.DoGet(Url("/echo").c_str(), &reply.text, nullptr, false, false), 2u);
  EXPECT_EQ(reply.str(), "ok");

  // A fresh holder is needed: a pointer that still held "ok" would have the second reply appended
  // to it.
  Response again;
  fetch.DoGet(Url("/echo").c_str(), &again.text, nullptr, false, false);
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The pairs are joined with '&' in the order they were added. The second request then goes out
  // with no '?' at all, which shows that the first one used the pairs up.
  EXPECT_EQ(requests[0].target, "/echo?first=1&second=two");
  EXPECT_EQ(requests[1].target, "/echo");
}

// One request and how it must look on the wire. `post` picks the CFetchkit call while `method` is
// what the server must see, and the two can differ: a post without parameters arrives as a GET.
// PrintTo makes GoogleTest show a failing case by its name instead of dumping the bytes of the
// struct.
struct WireCase {
  const char* name;
  bool post;
  Params params;
  const char* method;
  const char* target;
  const char* body;
  friend void PrintTo(const WireCase& wire, std::ostream* out) { *out << wire.name; }
};

class FetchkitWire : public FetchkitRequest, public ::testing::WithParamInterface<WireCase> {};

TEST_P(FetchkitWire, SendsThePendingTextUnchanged) {
  const WireCase& wire = GetParam();
  CFetchkit fetch;
  Add(fetch, wire.params);
  Response reply;
  std::string url = Url("/echo");
  uint32_t length = wire.post ? fetch.DoPost(url.c_str(), &reply.text, nullptr, false, false)
                              : fetch.DoGet(url.c_str(), &reply.text, nullptr, false, false);
  // Two is the length of "ok", the reply of /echo.
  EXPECT_EQ(length, 2u);
  auto request = OnlyRequest();
  EXPECT_EQ(request.method, wire.method);
  EXPECT_EQ(request.target, wire.target);
  EXPECT_EQ(request.body, wire.body);
  // The form content type is expected only where a body is sent. PostWithoutParamsIsAGet has none,
  // so it is left out of this check.
  if (wire.post && !wire.params.empty()) {
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
  }
}

// "\xD6\xD0\xCE\xC4" is a Chinese word in code page 936: bytes go out as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchkitWire,
    ::testing::Values(WireCase{"GetWithoutParams", false, {}, "GET", "/echo", ""},
                      WireCase{"GetWithOnePair", false, {{"sid", "abc123"}}, "GET", "/echo?sid=abc123", ""},
                      WireCase{"GetKeepsPercentAndBytes", false, {{"v", "%41+\xD6\xD0"}}, "GET", "/echo?v=%41+\xD6\xD0",
                               ""},
                      WireCase{"PostWithoutParamsIsAGet", true, {}, "GET", "/echo", ""},
                      WireCase{"PostSendsThePendingTextAsBody",
                               true,
                               {{"user", "a b&c=d"}, {"memo", "\xD6\xD0\xCE\xC4 %20+"}},
                               "POST",
                               "/echo",
                               "user=a b&c=d&memo=\xD6\xD0\xCE\xC4 %20+"},
                      WireCase{"EmptyNameAndValue", true, {{"", ""}, {"k", ""}}, "POST", "/echo", "=&k="}),
    [](const auto& info) { return std::string(info.param.name); });

// What the server sends and what the caller must end up with. The two differ when the body holds a
// NUL, since the caller gets a C string.
struct ReplyCase {
  const char* name;
  Reply reply;
  std::string expectedText;
  friend void PrintTo(const ReplyCase& reply, std::ostream* out) { *out << reply.name; }
};

class FetchkitReply : public FetchkitRequest, public ::testing::WithParamInterface<ReplyCase> {};

// Both the text and the returned length are checked, because str() itself stops at the first NUL.
// In NulInsideTheBody the server sends 7 bytes and the caller must be told 3; a returned 7 would
// show up only in the length.
TEST_P(FetchkitReply, ReturnsTheTextUpToItsFirstNul) {
  m_server.Route("*", "/reply", GetParam().reply);
  CFetchkit fetch;
  fetch.AddParam("k", "v");
  Response reply;
  uint32_t length = fetch.DoPost(Url("/reply").c_str(), &reply.text, nullptr, false, false);
  EXPECT_EQ(reply.str(), GetParam().expectedText);
  EXPECT_EQ(length, GetParam().expectedText.size());
}

// The explicit 7 in NulInsideTheBody keeps the bytes after the NUL, which a plain string literal
// would lose on conversion. In CutOff 1000 bytes are announced and 7 arrive, so the length must be
// 7. The last argument names each test after its case, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchkitReply,
    ::testing::Values(
        ReplyCase{"Plain", Reply::Text("<result>1</result>"), "<result>1</result>"},
        // An error page counts as a reply.
        ReplyCase{"NotFoundPage", Reply::NotFound(), Reply::NotFound().body},
        ReplyCase{"ServerError", Reply::Text("failed", "text/plain", 500), "failed"},
        ReplyCase{"EmptyBody", Reply::Text(""), ""},
        ReplyCase{"NulInsideTheBody", Reply::Bytes(std::string("abc\0def", 7)), "abc"},
        // The connection closes before the announced length: what arrived stays.
        ReplyCase{"CutOff", Reply::CutOff("partial", 1000), "partial"},
        // Late and piece by piece, yet never stalled: the whole text arrives.
        ReplyCase{"Slow", Reply::Slow(Reply::Text("slow but steady reply"), 300ms, 7, 20ms), "slow but steady reply"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is routed at this path. The expected text is taken from Reply::NotFound() itself, so a
// change in the wording of that page does not break the test.
TEST_F(FetchkitRequest, UnknownPathAnswersTheNotFoundPage) {
  CFetchkit fetch;
  Response reply;
  uint32_t length = fetch.DoPost(Url("/no/such/service").c_str(), &reply.text, nullptr, false, false);
  EXPECT_EQ(reply.str(), Reply::NotFound().body);
  EXPECT_EQ(length, Reply::NotFound().body.size());
}

// A length of 0 does not mean there is nothing to free: the failed request still leaves an
// allocated empty string in the pointer, and the caller has to release it.
TEST_F(FetchkitRequest, UnreachableHostGivesZeroAndAnEmptyTextToRelease) {
  RefusingPort nobody;
  CFetchkit fetch;
  fetch.AddParam("k", "v");
  // A bare pointer instead of a Response, so the test can watch ReleaseResponse set it back to
  // null.
  char* text = nullptr;
  EXPECT_EQ(fetch.DoGet(nobody.Url("/echo").c_str(), &text, nullptr, false, false), 0u);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  CFetchkit::ReleaseResponse(&text);
  EXPECT_EQ(text, nullptr);
  CFetchkit::ReleaseResponse(&text);    // a null pointer is left alone
  CFetchkit::ReleaseResponse(nullptr);  // and so is a null holder

  // The failed request consumed the parameters all the same.
  Response reply;
  // The failed request went to another port, so this is the only one in the server's log. A target
  // of "/echo?k=v" would mean the failure had left the parameters pending.
  fetch.DoGet(Url("/echo").c_str(), &reply.text, nullptr, false, false);
  EXPECT_EQ(OnlyRequest().target, "/echo");
}

// The earlier text lives in the caller's pointer and not in the CFetchkit object, which is why a
// second object can extend it. The returned length covers the whole buffer: 2 for "ok" plus 7 for
// "-second" makes 9. A pointer passed in must therefore be null or hold an earlier reply.
TEST_F(FetchkitRequest, AHeldReplyIsExtendedByTheNextOne) {
  m_server.Route("GET", "/second", Reply::Text("-second"));
  CFetchkit first;
  Response reply;
  first.DoGet(Url("/echo").c_str(), &reply.text, nullptr, false, false);
  CFetchkit second;
  EXPECT_EQ(second.DoGet(Url("/second").c_str(), &reply.text, nullptr, false, false), 9u);
  EXPECT_EQ(reply.str(), "ok-second");
}

TEST_F(FetchkitRequest, IncludeHeaderPutsTheHeadBeforeTheBody) {
  m_server.Route("GET", "/page", Reply::Text("body text"));
  for (bool includeHeader : {false, true}) {
    SCOPED_TRACE(includeHeader);
    CFetchkit fetch;
    Response reply;
    fetch.DoGet(Url("/page").c_str(), &reply.text, nullptr, includeHeader, false);
    std::string text = reply.str();
    if (!includeHeader) {
      EXPECT_EQ(text, "body text");
      continue;
    }
    // rfind with position 0 can match only at the very start, so this is a "begins with" check
    // that does not scan the rest of the text.
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nContent-Length: 9\r\n"), std::string::npos) << text;
    // The last 13 characters are the blank line that ends the head (4) and "body text" (9), so
    // nothing may stand between head and body or after the body.
    EXPECT_EQ(text.substr(text.size() - 13), "\r\n\r\nbody text") << text;
  }
}

// Without following, the caller gets the body of the redirect reply itself and the server sees one
// request; with it, the text of /new and two requests. No parameters are added, so the post goes
// out as a GET.
TEST_F(FetchkitRequest, RedirectsAreFollowedOnlyWhenAsked) {
  m_server.Route("*", "/old", Reply::Redirect("/new"));
  m_server.Route("GET", "/new", Reply::Text("arrived"));
  for (bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    m_server.ClearRequests();
    CFetchkit fetch;
    Response reply;
    fetch.DoPost(Url("/old").c_str(), &reply.text, nullptr, false, follow);
    EXPECT_EQ(reply.str(), follow ? "arrived" : Reply::Redirect("/new").body);
    EXPECT_EQ(m_server.RequestCount(), follow ? 2u : 1u);
  }
}

TEST_F(FetchkitRequest, CookieTextIsSentAsGiven) {
  // The cast gives both list elements the type const char*; a bare nullptr beside a string literal
  // would leave the list without a common type to deduce.
  for (const char* cookie : {static_cast<const char*>(nullptr), "sid=abc; lang=zh"}) {
    m_server.ClearRequests();
    CFetchkit fetch;
    Response reply;
    fetch.DoPost(Url("/echo").c_str(), &reply.text, cookie, false, false);
    // Header() gives an empty string for a header that was not sent, so the null cookie is
    // compared with "".
    EXPECT_EQ(OnlyRequest().Header("Cookie"), cookie ? cookie : "");
  }
}

// No user agent, proxy or compression is asked for.
TEST_F(FetchkitRequest, SendsNoOptionalHeaders) {
  CFetchkit fetch;
  Response reply;
  fetch.DoGet(Url("/echo").c_str(), &reply.text, nullptr, false, false);
  auto request = OnlyRequest();
  EXPECT_EQ(request.Header("User-Agent"), "");
  EXPECT_EQ(request.Header("Accept-Encoding"), "");
  EXPECT_EQ(request.Header("Authorization"), "");
}

// A request refused for a null argument sends nothing and keeps the pending
// parameters for the next request.
TEST_F(FetchkitRequest, NullArgumentsAreRefusedAndKeepThePendingParameters) {
  // Must outlive `address`, which points into it and which the lambdas below use by reference.
  std::string url = Url("/echo");
  const char* address = url.c_str();
  char* text = nullptr;
  // Each entry makes one call with a single required argument missing and turns the refusal into
  // true: the text calls refuse with 0, the downloads with false. All share `text`, which has to
  // stay null throughout.
  const std::vector<std::pair<const char*, std::function<bool(CFetchkit&)>>> refusals = {
      {"DoGet without address", [&](CFetchkit& f) { return f.DoGet(nullptr, &text, nullptr, true, true) == 0; }},
      {"DoGet without holder", [&](CFetchkit& f) { return f.DoGet(address, nullptr, nullptr, false, false) == 0; }},
      {"DoPost without address", [&](CFetchkit& f) { return f.DoPost(nullptr, &text, "c=1", false, false) == 0; }},
      {"DoPost without holder", [&](CFetchkit& f) { return f.DoPost(address, nullptr, nullptr, false, false) == 0; }},
      {"DownloadFile_Get without address",
       [&](CFetchkit& f) { return !f.DownloadFile_Get(nullptr, "out.bin", nullptr, nullptr); }},
      {"DownloadFile_Get without path",
       [&](CFetchkit& f) { return !f.DownloadFile_Get(address, nullptr, nullptr, nullptr); }},
      {"DownloadFile_Post without address",
       [&](CFetchkit& f) { return !f.DownloadFile_Post(nullptr, "out.bin", nullptr, nullptr); }},
      {"DownloadFile_Post without path",
       [&](CFetchkit& f) { return !f.DownloadFile_Post(address, nullptr, nullptr, nullptr); }},
  };
  for (const auto& [name, refuse] : refusals) {
    SCOPED_TRACE(name);
    m_server.ClearRequests();
    CFetchkit fetch;
    fetch.AddParam("kept", "yes");
    EXPECT_TRUE(refuse(fetch));
    EXPECT_EQ(text, nullptr);  // nothing allocated
    Response reply;
    // This valid request proves both halves of the rule. OnlyRequest expects one logged request,
    // so the refused call sent nothing, and the target must still carry kept=yes.
    fetch.DoGet(address, &reply.text, nullptr, false, false);
    EXPECT_EQ(OnlyRequest().target, "/echo?kept=yes");
  }
}

// A null drops the whole pair and leaves no stray '&' or '='. An empty string is different: it
// does count as a name or value, as the "=&k=" body of EmptyNameAndValue shows.
TEST_F(FetchkitRequest, NullNameOrValueAddsNothing) {
  CFetchkit fetch;
  fetch.AddParam(nullptr, "v");
  fetch.AddParam("n", nullptr);
  fetch.AddParam("a", "1");
  Response reply;
  fetch.DoGet(Url("/echo").c_str(), &reply.text, nullptr, false, false);
  EXPECT_EQ(OnlyRequest().target, "/echo?a=1");
}

// A server that accepts and never answers must not hold the caller: the
// stall limit (shortened here) ends the request with nothing received.
TEST_F(FetchkitRequest, SilentServerIsGivenUpAfterTheStallLimit) {
  // Set before any request thread starts and kept until both passes are done; the destructor then
  // removes the variable so later tests run without it.
  ScopedEnv stall("FETCHKIT_STALL_SECONDS", "2");
  m_server.Route("*", "/silent", Reply::Silent());
  for (bool post : {false, true}) {
    SCOPED_TRACE(post);
    // The request runs on its own thread so that the test can stop waiting. With a stall limit of
    // 2 s, the 60 s below leave ample room for a slow machine.
    auto pending = std::async(std::launch::async, [&] {
      CFetchkit fetch;
      fetch.AddParam("k", "v");
      Response reply;
      std::string url = Url("/silent");
      uint32_t length = post ? fetch.DoPost(url.c_str(), &reply.text, nullptr, false, false)
                             : fetch.DoGet(url.c_str(), &reply.text, nullptr, false, false);
      return std::make_pair(length, reply.str());
    });
    if (pending.wait_for(60s) != std::future_status::ready) {
      // The destructor of a future from std::async waits for its task. Leaving through FAIL with
      // the request still stuck would therefore hang the test program.
      m_server.Stop();  // frees the stuck request so the test can end
      FAIL() << "the request did not give up on a silent server";
    }
    auto [length, text] = pending.get();
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text, "");
  }
}

// Copying is refused at compile time, so two objects never share one
// pending text.
static_assert(!std::is_copy_constructible_v<CFetchkit> && !std::is_copy_assignable_v<CFetchkit>);

// Pending parameters that no request consumed are freed with the object
// (the sanitizer run would report the leak).
TEST(FetchkitLifetime, UnconsumedParametersAreFreed) {
  // A plain TEST, since no request is made and no server is needed. There is nothing to assert:
  // only the destructor at the end of the scope matters.
  CFetchkit fetch;
  fetch.AddParam("never", "sent");
  fetch.AddParam("also", "unsent");
}

}  // namespace
