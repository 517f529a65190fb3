// DownloadOrderFile, with the generated SOAP client, against the simulator's
// order-file service over loopback: the chunk loop, the results, the local
// file, the endpoint list, the time-outs and the request as it goes out.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QXmlStreamReader>

#include "OrderFileTestSupport.h"

namespace orderfile_test {
namespace {

using Clock = std::chrono::steady_clock;

struct SizeCase {
  size_t size;
  std::vector<long> positions;  // the requests the download makes
};

class OrderFileSizeTest : public OrderFileTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(OrderFileSizeTest, TheWholeFileArrivesByteForByte) {
  const SizeCase& c = GetParam();
  ASSERT_EQ(Download("SIZE-" + std::to_string(c.size)), kOrderFileReceived);
  ASSERT_TRUE(LocalFileExists());
  EXPECT_TRUE(ReadFile(LocalFile()) == PatternBytes(c.size)) << "the local file differs from the service's file";
  EXPECT_EQ(RequestedPositions(), c.positions);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrderFileSizeTest,
                         ::testing::Values(SizeCase{0, {0}}, SizeCase{1, {0}}, SizeCase{29999, {0}},
                                           // a full first chunk without the end mark: one more, empty request
                                           SizeCase{30000, {0, 30000}}, SizeCase{65000, {0, 30000, 60000}}));

TEST_F(OrderFileTest, AnExistingFileIsReplacedWhole) {
  WriteFile(LocalFile(), std::string(100000, 'x'));
  ASSERT_EQ(Download("SIZE-5"), kOrderFileReceived);
  EXPECT_EQ(ReadFile(LocalFile()), PatternBytes(5));
}

TEST_F(OrderFileTest, TheLabelPdfIsAPrintableDocument) {
  ASSERT_EQ(Download("LABEL-100K"), kOrderFileReceived);
  const std::string pdf = ReadFile(LocalFile());
  EXPECT_GE(pdf.size(), 100000u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(RequestedPositions().size(), pdf.size() / 30000 + 1);
  // Ghostscript reads it without complaint.
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + LocalFile() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(OrderFileTest, ALocalFileThatCannotBeOpenedStillGetsEveryChunkAskedForAndGivesZero) {
  const auto folderInTheWay = folder.path() / "a folder";
  std::filesystem::create_directory(folderInTheWay);
  WriteFile(folderInTheWay / "kept", "x");
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"a folder at the path", folderInTheWay.string()},
      {"no folder for the path", (folder.path() / "missing" / "label.TMP").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    EXPECT_EQ(DownloadOrderFile(c.path.c_str(), Endpoint().c_str(), "SIZE-65000"), kOrderFileReceived);
    EXPECT_EQ(RequestedPositions(), (std::vector<long>{0, 30000, 60000}));
  }
  // Nothing was written, and what was in the way is left alone.
  EXPECT_TRUE(std::filesystem::is_directory(folderInTheWay));
  EXPECT_EQ(ReadFile(folderInTheWay / "kept"), "x");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

TEST_F(OrderFileTest, AnOrderWithoutFileGivesOneAndNoLocalFile) {
  EXPECT_EQ(Download("NO-SUCH-ORDER"), kOrderFileNotReceived);
  EXPECT_FALSE(LocalFileExists());
  EXPECT_EQ(RequestedPositions(), std::vector<long>{0}) << "one request only";
}

TEST_F(OrderFileTest, AFaultOnTheFirstRequestGivesTwo) {
  EXPECT_EQ(Download("FAULT"), kOrderFileServiceFailed);
  EXPECT_FALSE(LocalFileExists());
}

TEST_F(OrderFileTest, AFaultOnALaterRequestGivesOneAndLeavesNoPartialFile) {
  EXPECT_EQ(Download("FAULT2-65000"), kOrderFileNotReceived);
  EXPECT_EQ(RequestedPositions(), (std::vector<long>{0, 30000}));
  EXPECT_FALSE(LocalFileExists()) << "a half label must not be printed later";
}

TEST_F(OrderFileTest, ACountThatDoesNotFitTheArrayFailsTheRequest) {
  for (const char* id : {"READSIZE-1", "READSIZE30001", "READSIZE-2147483648", "READSIZE2147483647"}) {
    EXPECT_EQ(Download(id), kOrderFileServiceFailed) << id;
    EXPECT_FALSE(LocalFileExists()) << id;
  }
}

TEST_F(OrderFileTest, AServiceThatNeverEndsTheFileStopsAtTheSizeCap) {
  OrderFileLimits limits = CurrentOrderFileLimits();
  limits.maxFileBytes = 10 * 30000;
  SetOrderFileLimitsForTesting(limits);
  EXPECT_EQ(Download("NOEOF"), kOrderFileNotReceived);
  EXPECT_FALSE(LocalFileExists());
  const auto positions = RequestedPositions();
  EXPECT_LE(positions.size(), 12u);
  EXPECT_GE(positions.size(), 10u);
}

TEST_F(OrderFileTest, EmptyChunksWithoutTheEndMarkStopAfterBoundedRequests) {
  OrderFileLimits limits = CurrentOrderFileLimits();
  limits.maxFileBytes = 10 * 30000;
  SetOrderFileLimitsForTesting(limits);
  EXPECT_EQ(Download("EMPTYNOEOF"), kOrderFileNotReceived);
  EXPECT_FALSE(LocalFileExists());
  const auto positions = RequestedPositions();
  EXPECT_EQ(positions.size(), 12u) << "the cap's full chunks plus the final empty one";
  for (long position : positions) EXPECT_EQ(position, 0);
}

TEST_F(OrderFileTest, TheDownloadDeadlineEndsAnEndlessFile) {
  OrderFileLimits limits = CurrentOrderFileLimits();
  limits.downloadSeconds = 1;
  SetOrderFileLimitsForTesting(limits);
  const auto start = Clock::now();
  EXPECT_EQ(Download("NOEOF"), kOrderFileNotReceived);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(LocalFileExists());
}

TEST_F(OrderFileTest, AnEndpointListMovesOnWhenAConnectionFails) {
  // A port that nothing listens on: bound, then closed.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string dead = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + kServicePath;
  ::close(probe);

  EXPECT_EQ(Download("SIZE-65000", dead), kOrderFileServiceFailed);
  EXPECT_EQ(Download("SIZE-65000", dead + " " + Endpoint()), kOrderFileReceived);
  EXPECT_EQ(ReadFile(LocalFile()), PatternBytes(65000));
}

TEST_F(OrderFileTest, NoServiceAtAllGivesTwo) {
  EXPECT_EQ(Download("SIZE-10", ""), kOrderFileServiceFailed);
  EXPECT_EQ(Download("SIZE-10", "http://127.0.0.1:1/soap/orderfile"), kOrderFileServiceFailed);
  EXPECT_EQ(Download("SIZE-10", sim->BaseUrl() + "/no/such/path"), kOrderFileServiceFailed);
  EXPECT_EQ(DownloadOrderFile(LocalFile().c_str(), nullptr, "SIZE-10"), kOrderFileServiceFailed);
  EXPECT_FALSE(LocalFileExists());
}

TEST_F(OrderFileTest, AServerThatNeverAnswersIsLeftAfterTheTimeOuts) {
  ASSERT_TRUE(sim->Script(kServicePath, "silent"));
  const auto start = Clock::now();
  EXPECT_EQ(Download("SIZE-10"), kOrderFileServiceFailed);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

TEST_F(OrderFileTest, AReplyThatTricklesInIsLeftAfterTheExchangeTimeOut) {
  // Bytes keep coming, each within the stall time-out, but the whole reply
  // would take minutes.
  ASSERT_TRUE(sim->Script(kServicePath, "slow", std::string(200000, ' '),
                          {{"delay_ms", "0"}, {"chunk", "100"}, {"chunk_delay_ms", "200"}}));
  const auto start = Clock::now();
  EXPECT_EQ(Download("SIZE-10"), kOrderFileServiceFailed);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

TEST_F(OrderFileTest, AMegabyteOrderIdIsSentAndAnswered) {
  const std::string id(1 << 20, '7');
  EXPECT_EQ(Download(id), kOrderFileNotReceived);
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("<OrderId>" + id + "</OrderId>"), std::string::npos);
}

TEST_F(OrderFileTest, TheNamespaceComesFromTheProvisioningFile) {
  WriteProvisioning("http://orders.example/service/ns.xsd");
  EXPECT_EQ(Download("SIZE-10"), kOrderFileServiceFailed) << "the service does not know that namespace";
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("xmlns:ns=\"http://orders.example/service/ns.xsd\""), std::string::npos);
}

// The request as the service defines it: an RPC element without any
// encoding style or xsi:type, its two unqualified children in order.
TEST_F(OrderFileTest, TheRequestCarriesTheOrderIdAndPositionUnqualifiedAndUntyped) {
  ASSERT_EQ(Download("SIZE-30000"), kOrderFileReceived);
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (size_t n = 0; n < requests.size(); ++n) {
    EXPECT_EQ(requests[n].method, "POST");
    const std::string& body = requests[n].body;
    EXPECT_EQ(body.find("encodingStyle"), std::string::npos) << body;

    QXmlStreamReader xml(QByteArray::fromStdString(body));
    std::vector<std::string> path;       // open elements as "{uri}name"
    std::vector<std::string> bodyItems;  // elements below the operation, with their text
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::StartElement) {
        for (const auto& attribute : xml.attributes()) {
          EXPECT_FALSE(attribute.namespaceUri() == u"http://www.w3.org/2001/XMLSchema-instance" &&
                       attribute.name() == u"type")
              << "xsi:type on " << xml.name().toString().toStdString();
        }
        path.push_back("{" + xml.namespaceUri().toString().toStdString() + "}" + xml.name().toString().toStdString());
        if (path.size() == 4) {
          const std::string name = path.back();
          bodyItems.push_back(name + "=" + xml.readElementText().toStdString());
          path.pop_back();
        }
      } else if (token == QXmlStreamReader::EndElement) {
        path.pop_back();
      }
      if (path.size() == 3) {
        EXPECT_EQ(path[0], "{http://schemas.xmlsoap.org/soap/envelope/}Envelope");
        EXPECT_EQ(path[1], "{http://schemas.xmlsoap.org/soap/envelope/}Body");
        EXPECT_EQ(path[2], std::string("{") + kNamespace + "}DownFile");
      }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    const std::string position = n == 0 ? "0" : "30000";
    EXPECT_EQ(bodyItems, (std::vector<std::string>{"{}OrderId=SIZE-30000", "{}nPosition=" + position}));
  }
}

}  // namespace
}  // namespace orderfile_test

namespace orderfile_test {
namespace {

// With the shipped bounds: an endless file ends at the 16 MB cap.
TEST_F(OrderFileTest, TheShippedCapEndsAnEndlessFile) {
  SetOrderFileLimitsForTesting(OrderFileLimits{});
  EXPECT_EQ(Download("NOEOF"), kOrderFileNotReceived);
  EXPECT_FALSE(LocalFileExists());
  EXPECT_EQ(RequestedPositions().size(), size_t{(16 << 20) / 30000 + 1});
}

}  // namespace
}  // namespace orderfile_test
