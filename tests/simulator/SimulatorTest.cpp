// The simulator program as tests and the client meet it: started on a free
// port, its services, its request log and its scripted misbehaviour, all
// through the real HTTP client library.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdlib>
#include <string>

#include "Fetchkit.h"
#include "SimulatorProcess.h"

namespace {

using simtest::SimulatorProcess;

// Gives 32 lowercase hex digits, which can stand in a form body as they are.
std::string Md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}
// Base64 may contain '+', '/' and '=', which mean something in a form, so a caller passes the
// result through Encode before putting it into a body.
std::string Md5Base64(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toBase64().toStdString();
}

// One simulator process serves the whole suite. Tests stay independent only because SetUp resets
// it, dropping scripts, offers, uploads and logged requests that an earlier test left.
class SimulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim = new SimulatorProcess(); }
  static void TearDownTestSuite() {
    delete sim;
    sim = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // simulator without a port.
    ASSERT_TRUE(sim->Running()) << "the simulator did not report its port";
    sim->Reset();
    ::setenv("FETCHKIT_STALL_SECONDS", "2", 1);
  }
  // Also drops a longer limit that a test set for itself, so it cannot reach the next one.
  void TearDown() override { ::unsetenv("FETCHKIT_STALL_SECONDS"); }

  // One POST (or GET without fields); the reply text, "" when none arrived.
  static std::string Exchange(const std::string& path, const std::string& body, bool withHeader = false) {
    CFetchkit fetch;
    // An empty body yields no fields, which turns the request into a GET. Otherwise the fields are
    // split here and put together again by the client, so the simulator sees the client's own
    // encoding.
    for (const auto& [name, value] : SimulatorProcess::SplitForm(body)) fetch.AddParam(name.c_str(), value.c_str());
    char* response = nullptr;
    // The result of DoPost is ignored on purpose: callers judge by the text alone, and a failed
    // exchange looks the same as an empty reply.
    fetch.DoPost((sim->BaseUrl() + path).c_str(), &response, nullptr, withHeader, false);
    std::string text = response ? response : "";
    CFetchkit::ReleaseResponse(&response);
    return text;
  }

  static SimulatorProcess* sim;
};
SimulatorProcess* SimulatorTest::sim = nullptr;

constexpr char kLogin[] = "/cus_order/l_in_khd_cust.php";
constexpr char kPermission[] = "/Auth/UI5/additionApp/macverify.action";
constexpr char kUpdate[] = "/Auth/UI5/additionApp/updateUserMac.action";

TEST_F(SimulatorTest, DemoAccountLogsInWithEitherDigestForm) {
  const std::string hex = Exchange(kLogin, "user=demo&pass=" + Md5Hex("demo1234") + "&act=login&type=xml");
  EXPECT_NE(hex.find("<result>true</result>"), std::string::npos) << hex;
  EXPECT_NE(hex.find("<customerId>C10001</customerId>"), std::string::npos);
  EXPECT_NE(hex.find("<FirstLink>" + sim->BaseUrl() + "/portal/home</FirstLink>"), std::string::npos);

  // Here act and type are left out as well, so the login has to succeed without them.
  const std::string encoded = Exchange(kLogin, "user=demo&pass=" + SimulatorProcess::Encode(Md5Base64("demo1234")));
  EXPECT_NE(encoded.find("<result>true</result>"), std::string::npos) << encoded;

  const std::string wrong = Exchange(kLogin, "user=demo&pass=" + Md5Hex("other"));
  EXPECT_NE(wrong.find("<result>false</result>"), std::string::npos);
  EXPECT_NE(wrong.find("<remark>"), std::string::npos);
}

TEST_F(SimulatorTest, LoginTypesOnlyForTheClientKey) {
  const std::string right = Exchange("/cus_order/login_types.php", "key=" + Md5Hex("Sd7kQ2mX9pLw4RtZ8vNc3HyB6jFa1UeG5oKs0iTq"));
  EXPECT_NE(right.find("name=\"wd\""), std::string::npos) << right;
  // A wrong key still gets a well-formed answer, only with an empty list.
  EXPECT_NE(Exchange("/cus_order/login_types.php", "key=" + Md5Hex("guess")).find("<types/>"), std::string::npos);
}

TEST_F(SimulatorTest, MachineIsGrantedOnceItsIdentityWasUploaded) {
  const std::string identity = "type=xml&userId=demo&mac=0a&cpuId=0b&mainboardId=0c&diskSn=0d";
  // The order of the steps is the test: refused while unknown, then uploaded, then granted by the
  // same request that was refused before.
  EXPECT_NE(Exchange(kPermission, identity).find("<flag>0</flag>"), std::string::npos);
  EXPECT_NE(Exchange(kUpdate, identity).find("<flag>1</flag>"), std::string::npos);
  EXPECT_NE(Exchange(kPermission, identity).find("<flag>1</flag>"), std::string::npos);
  // The suffix lengthens the last field only, so diskSn becomes 0dff while the other identifiers
  // still match.
  EXPECT_NE(Exchange(kPermission, identity + "ff").find("<flag>0</flag>"), std::string::npos) << "another disk";
}

TEST_F(SimulatorTest, VersionServiceChecksTheValidationToken) {
  const std::string path = "/cus_order/order_interface/interface_file_version.php?at_name=deskclient&validation=";
  const std::string right = Exchange(path + "LoopbackToken016", "");
  EXPECT_NE(right.find("<version>"), std::string::npos) << right;
  EXPECT_NE(right.find("<package>" + sim->BaseUrl()), std::string::npos);
  EXPECT_NE(Exchange(path + "wrong", "").find("<flag>0</flag>"), std::string::npos);
}

// The offered version and package: the digest in the reply is the served
// package's, except in the cases made to mismatch; the slow case without a
// length is framed by the connection's end.
TEST_F(SimulatorTest, VersionOffersNameTheirPackageAndItsDigest) {
  // Every package here comes whole: no pause of a busy machine may end one.
  ::setenv("FETCHKIT_STALL_SECONDS", "60", 1);
  const std::string query = "/cus_order/order_interface/interface_file_version.php?at_name=deskclient&validation=LoopbackToken016";
  auto element = [](const std::string& text, const std::string& name) {
    const std::size_t start = text.find("<" + name + ">");
    if (start == std::string::npos) return std::string("-");
    const std::size_t from = start + name.size() + 2;
    return text.substr(from, text.find("</" + name + ">") - from);
  };
  auto sha256 = [](const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
  };
  EXPECT_EQ(element(Exchange(query, ""), "version"), "1.0.0.0") << "our own version unless told";
  const struct {
    const char* packageCase;
    // Whether the body as received hashes to the offered digest. An error page or a package cut
    // short cannot match, even though the offer itself is well formed.
    bool digestMatches;
  } cases[] = {{"", true}, {"slow", true}, {"nolength", true}, {"empty", true}, {"baddigest", false},
               {"error", false}, {"cutoff", false}, {"oversize", true}, {"oversize-nolength", true},
               {"lyinglength", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packageCase);
    ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", c.packageCase));
    const std::string reply = Exchange(query, "");
    EXPECT_EQ(element(reply, "version"), "2.0.0.0");
    const std::string package = element(reply, "package");
    // rfind with position 0 tries the start only, so this is a prefix check. It is fatal because
    // the address is fetched next.
    ASSERT_EQ(package.rfind(sim->BaseUrl() + "/download/", 0), 0u) << package;
    CFetchkit fetch;
    char* body = nullptr;
    fetch.DoGet(package.c_str(), &body, nullptr, true, false);
    const std::string text = body ? body : "";
    CFetchkit::ReleaseResponse(&body);
    const std::size_t split = text.find("\r\n\r\n");
    // Must be fatal: npos + 4 would wrap round to 3, and the hash would be taken over part of the
    // header.
    ASSERT_NE(split, std::string::npos);
    // Compares two truth values, so a digest that matches where it should not fails too.
    EXPECT_EQ(sha256(text.substr(split + 4)) == element(reply, "sha256"), c.digestMatches);
    const std::string packageCase = c.packageCase;
    EXPECT_EQ(text.find("Content-Length") == std::string::npos,
              packageCase == "nolength" || packageCase == "oversize-nolength");
    if (packageCase == "lyinglength") {
      EXPECT_NE(text.find("Content-Length: 1000\r\n"), std::string::npos) << "it says 1000 bytes";
      // A client that stopped at the announced 1000 bytes would fail here; 1u << 20 is 1048576.
      EXPECT_GT(text.size() - split, 1u << 20) << "and sends more than a megabyte in chunks";
    }
  }
  ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", "nodigest"));
  EXPECT_EQ(element(Exchange(query, ""), "sha256"), "-");
  ASSERT_TRUE(sim->OfferUpdate("2.0.0.0", "foreign"));
  EXPECT_EQ(element(Exchange(query, ""), "package").rfind("http://localhost:", 0), 0u);
}

TEST_F(SimulatorTest, LogKeepsMethodTargetAndExactBodyInOrder) {
  // The names are out of alphabetical order and one value holds encoded '=' signs, so sorting or
  // decoding anywhere on the way would show in the logged body.
  Exchange(kLogin, "b=2&a=1&c=%3D%3D");
  Exchange(kPermission, "type=xml");
  auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kLogin);
  EXPECT_EQ(requests[0].body, "b=2&a=1&c=%3D%3D");
  EXPECT_EQ(requests[1].target, kPermission);
  sim->ClearRequests();
  EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(SimulatorTest, ScriptedAnswersReplaceTheService) {
  ASSERT_TRUE(sim->Script(kLogin, "reply", "<response>scripted</response>"));
  EXPECT_EQ(Exchange(kLogin, "user=demo"), "<response>scripted</response>");

  // A new script for a path takes over from the previous one without a reset in between.
  ASSERT_TRUE(sim->Script(kLogin, "status", "down", {{"status", "503"}}));
  const std::string withHead = Exchange(kLogin, "user=demo", true);
  EXPECT_TRUE(withHead.starts_with("HTTP/1.1 503")) << withHead;
  EXPECT_TRUE(withHead.ends_with("down"));

  // 14 characters in pieces of 3 make 5 pieces, so the reply takes roughly 300 + 5 * 20 = 400 ms,
  // well under the stall limit of 2 seconds.
  ASSERT_TRUE(sim->Script(kLogin, "slow", "late but whole", {{"delay_ms", "300"}, {"chunk", "3"}, {"chunk_delay_ms", "20"}}));
  EXPECT_EQ(Exchange(kLogin, "user=demo"), "late but whole");

  // A path that belongs to no service can be scripted as well.
  ASSERT_TRUE(sim->Script("/brand/new/path", "reply", "new"));
  EXPECT_EQ(Exchange("/brand/new/path", "x=1"), "new");

  sim->Reset();
  EXPECT_NE(Exchange(kLogin, "user=demo").find("<result>false</result>"), std::string::npos) << "service back";
  EXPECT_FALSE(sim->Script("/__sim/reset", "reply", "x")) << "control paths cannot be scripted";
  EXPECT_FALSE(sim->Script(kLogin, "explode", "x"));
}

TEST_F(SimulatorTest, CutOffAndSilentRepliesEndInBoundedTime) {
  ASSERT_TRUE(sim->Script(kLogin, "cutoff", "<response><res"));
  const std::string cut = Exchange(kLogin, "user=demo");
  // How much arrives before the cut is left open: any prefix passes, the empty text included.
  EXPECT_TRUE(std::string("<response><res").starts_with(cut)) << "at most what was sent: " << cut;

  ASSERT_TRUE(sim->Script(kLogin, "silent"));
  EXPECT_EQ(Exchange(kLogin, "user=demo"), "") << "abandoned after the stall limit";
  EXPECT_EQ(sim->Requests().size(), 2u) << "both requests arrived and were logged";
}

// A clean exit also means no sanitizer complained inside the program.
TEST(SimulatorProgram, EndsCleanlyOnTermAfterServing) {
  // A process of its own, since this test stops it and the suite's shared one must go on running.
  SimulatorProcess own;
  ASSERT_TRUE(own.Running());
  ASSERT_TRUE(own.Script("/x", "silent"));
  ::setenv("FETCHKIT_STALL_SECONDS", "1", 1);
  CFetchkit fetch;
  char* response = nullptr;
  fetch.DoGet((own.BaseUrl() + "/x").c_str(), &response, nullptr, false, false);
  CFetchkit::ReleaseResponse(&response);
  ::unsetenv("FETCHKIT_STALL_SECONDS");
  // Asked before Stop, because the log comes from the running program. It proves the request had
  // arrived, so the exit follows real work.
  EXPECT_EQ(own.Requests().size(), 1u);
  EXPECT_EQ(own.Stop(), 0);
  EXPECT_FALSE(own.Running());
}

}  // namespace
