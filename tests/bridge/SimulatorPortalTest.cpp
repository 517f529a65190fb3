// The simulator's portal test page against the client: what the page
// reported back and what the client did.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "BridgeMembers.h"
#include "BridgeTestSupport.h"
#include "simulator/BridgeTestPage.h"

namespace bridge_testing {
namespace {

class SimulatorPortalTest : public PageBridgeTest {
 protected:
  void SetUp() override {
    PageBridgeTest::SetUp();
    // Registered here as well, so the test does not depend on the
    // simulator's own table.
    m_sim.Script(sim::kBridgeTestPagePath, simhttp::Reply::Html(sim::BridgeTestPageHtml()));
    // The page posts its findings to this path, where the simulator records them for Reports.
    m_sim.Script(sim::kBridgeTestResultPath, simhttp::Reply::Text("ok"));
    // Port 0 lets the system choose a free port, so parallel runs do not collide; a result of 0
    // means that listening failed.
    m_port = m_sim.Listen(0);
    ASSERT_NE(m_port, 0);
  }

  std::string SimUrl(const char* host, const char* path) const {
    return std::string("http://") + host + ":" + std::to_string(m_port) + path;
  }

  // The page's reports, in order.
  std::vector<QJsonObject> Reports(size_t wanted) {
    std::vector<QJsonObject> reports;
    // On a timeout the reports that did arrive are returned, so callers check the count before
    // they index.
    testing_support::PumpUntil(
        [&] {
          // Each poll reads the simulator's full list of requests again; without clearing, earlier
          // reports would be counted twice.
          reports.clear();
          for (const sim::RecordedRequest& request : m_sim.Requests())
            if (request.method == "POST" && request.target == sim::kBridgeTestResultPath)
              reports.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
          return reports.size() >= wanted;
        },
        kPageWaitMs);
    return reports;
  }

  sim::ServiceSimulator m_sim;
  std::uint16_t m_port = 0;
};

TEST_F(SimulatorPortalTest, EveryMemberAnswersThePortalPage) {
  // The file has to exist before the load, because the page calls getImportResult by itself.
  testing_support::WriteFileBytes(std::filesystem::path(bridge::ImportResultPath()), Ansi("导入 2 条"));
  host.serviceOn = 1;
  // SetUp names the other server, m_server, as the company's service. The simulator listens on a
  // different port and is still accepted, so the host decides and not the port.
  ASSERT_TRUE(Load(SimUrl("127.0.0.1", sim::kBridgeTestPagePath)));
  // openTabView has a report of its own, the second one, apart from the results of the other
  // members.
  const std::vector<QJsonObject> reports = Reports(2);
  ASSERT_EQ(reports.size(), 2u);
  const QJsonObject& seen = reports[0];
  EXPECT_EQ(seen["external"].toString(), QStringLiteral("function"));
  EXPECT_EQ(seen["members"].toArray().size(), 10);
  EXPECT_EQ(seen["printReady"], QJsonValue(true));
  EXPECT_EQ(seen["printMailLable"], QJsonValue(true));
  EXPECT_EQ(seen["getImportResult"].toString(), QStringLiteral("导入 2 条"));
  // The page calls importOrder twice: the first call starts the import and the second finds it
  // running, which matches the single start counted below.
  EXPECT_EQ(seen["importOrder"], QJsonValue(QJsonArray{true, false}));
  EXPECT_EQ(seen["showWaitDialog"].toString(), QStringLiteral("undefined"));
  EXPECT_EQ(seen["hideWaitDialog"].toString(), QStringLiteral("undefined"));
  EXPECT_EQ(seen["printToLocalService"], QJsonValue(true));
  EXPECT_EQ(seen["isLocalServiceOn"], QJsonValue(true));
  EXPECT_EQ(seen["writePrintLog"].toString(), QStringLiteral("undefined"));
  EXPECT_EQ(reports[1]["openTabView"], QJsonValue(true));

  // The client's side of the same calls.
  ASSERT_EQ(host.queue.size(), 1u);
  EXPECT_EQ(host.queue[0].orderIds, "SIM0001@SIM0002");
  EXPECT_EQ(host.importsStarted, 1);
  EXPECT_EQ(host.waitTexts, std::vector<CString>{Ansi("数据上传中")});
  EXPECT_EQ(host.waitHidden, 1);
  ASSERT_EQ(host.directJobs.size(), 1u);
  EXPECT_EQ(CString(host.directJobs[0]->docname), "SIM0001");
  ASSERT_EQ(host.programLog.size(), 1u);
  EXPECT_EQ(host.programLog[0].second, Ansi("打印 100% 完成"));
  EXPECT_EQ(navigations, std::vector<CString>{SimUrl("127.0.0.1", sim::kPortalHomePath)});
}

TEST_F(SimulatorPortalTest, TheSamePageFromAnotherHostReachesNothing) {
  ASSERT_TRUE(Load(SimUrl("localhost", sim::kBridgeTestPagePath)));
  // A refused page still posts its report, so the test waits for proof that the script ran before
  // it checks that nothing reached the host.
  const std::vector<QJsonObject> reports = Reports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["external"].toString(), QStringLiteral("undefined"));
  EXPECT_TRUE(host.queue.empty());
  EXPECT_EQ(host.importsStarted, 0);
}

TEST_F(SimulatorPortalTest, TheCompanyPageFramedByAForeignPageReachesNothing) {
  // The frame's address is absolute, so it stays on the company host although the page around it
  // comes from localhost.
  const std::string framed = SimUrl("127.0.0.1", sim::kBridgeTestPagePath);
  m_sim.Script("/framer", simhttp::Reply::Html("<html><body><iframe src='" + framed + "'></iframe></body></html>"));
  ASSERT_TRUE(Load(SimUrl("localhost", "/framer")));
  const std::vector<QJsonObject> reports = Reports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["external"].toString(), QStringLiteral("undefined"));
  EXPECT_TRUE(host.queue.empty());
  EXPECT_EQ(host.importsStarted, 0);
  EXPECT_TRUE(navigations.empty());
}

}  // namespace
}  // namespace bridge_testing
