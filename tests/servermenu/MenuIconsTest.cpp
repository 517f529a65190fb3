// Icon file names from addresses, and icons downloaded from the simulator
// into the download folder: no file outside it, no stale icon after a
// failed download.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>

#include "MenuIcons.h"
#include "PumpEvents.h"
#include "ServerAddresses.h"
#include "SimulatorProcess.h"
#include "WorkFolder.h"
#include "platform/gui/WorkerThreads.h"

namespace {

namespace fs = std::filesystem;

TEST(MenuIcons, FileNameIsTheLastAddressElementWithoutQuery) {
  struct Case {
    const char* address;
    const char* name;  // null: refused
  } cases[] = {
      {"http://h/icons/a_24.png", "a_24.png"},
      {"http://h/icons/a_16.png?v=2&x=/y", "a_16.png"},
      {"http://h/icons/a.png#top", "a.png"},
      {"http://h/icons/", nullptr},
      {"http://h/icons/.", nullptr},
      {"http://h/icons/..", nullptr},
      {"http://h/icons/..\\..\\evil.png", "evil.png"},
      {"http://h/icons/..%2F..%2Fevil.png", "..%2F..%2Fevil.png"},
      {"", nullptr},
      {"?a/b", nullptr},
  };
  for (const Case& c : cases) {
    const auto name = IconFileName(c.address);
    if (c.name) {
      ASSERT_TRUE(name.has_value()) << c.address;
      EXPECT_EQ(*name, c.name) << c.address;
    } else {
      EXPECT_FALSE(name.has_value()) << c.address;
    }
  }
}

TEST(MenuIcons, IconsAreFetchedPerHostOfTheirAddress) {
  const struct {
    const char* address;
    const char* host;
  } cases[] = {
      {"http://h/icons/a_24.png", "http://h"},
      {"HTTP://Icons.Example:8080/a_24.png?v=1", "http://icons.example:8080"},
      {"https://h?x=/y", "https://h"},
      {"http://h#frag", "http://h"},
      {"/icons/a_24.png", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IconHost(c.address), c.host) << c.address;
}

TEST(MenuIcons, AddressesCarryTheSessionIdAndAnEncodedNumber) {
  EXPECT_EQ(XmlMenuCommandAddress("http://h/p", "S1"), "http://h/p?sid=S1");
  EXPECT_EQ(XmlMenuCommandAddress("http://h/p?a=1", "S1"), "http://h/p?a=1&sid=S1");
  EXPECT_EQ(XmlMenuCommandAddress("", "S1"), "?sid=S1");
  EXPECT_EQ(WaybillQueryAddress("http://h/q", "S1", "AB12345678901"), "http://h/q?sid=S1&mailno=AB12345678901");
  EXPECT_EQ(WaybillQueryAddress("http://h/q", "S1", "12&sid=x 9#"), "http://h/q?sid=S1&mailno=12%26sid%3Dx%209%23");
  const CString longNumber(1000, '7');
  EXPECT_EQ(WaybillQueryAddress("q", "s", longNumber), "q?sid=s&mailno=" + longNumber);
  for (const char* address : {"http://h/p", "HTTPS://h/p"}) EXPECT_TRUE(IsBrowserAddress(address)) << address;
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "/p?sid=1", "", "mailto:a@b", "httpx://h"}) {
    EXPECT_FALSE(IsBrowserAddress(address)) << address;
  }
}

class MenuIconDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Running());
    ::setenv("FETCHKIT_STALL_SECONDS", "2", 1);
    fs::create_directory("download");
  }
  void TearDown() override { ::unsetenv("FETCHKIT_STALL_SECONDS"); }
  std::string Icon(const std::string& name) const { return sim.BaseUrl() + "/portal/icons/" + name; }

  testing_support::WorkFolder folder;
  simtest::SimulatorProcess sim;
  std::atomic<bool> stop{false};
};

TEST_F(MenuIconDownload, StoresTheIconUnderItsNameAndReadsIt) {
  const QImage image = DownloadMenuIcon(Icon("order_24.bmp?v=3"), "download/", stop);
  EXPECT_EQ(image.size(), QSize(24, 24));
  EXPECT_TRUE(fs::exists("download/order_24.bmp"));
  EXPECT_EQ(fs::directory_iterator("download")->path().filename(), "order_24.bmp");  // nothing else left
}

TEST_F(MenuIconDownload, AFailedDownloadLeavesNoStaleIcon) {
  testing_support::WriteFileBytes("download/gone_24.bmp", "an earlier icon");
  EXPECT_TRUE(DownloadMenuIcon(Icon("gone_24.bmp"), "download/", stop).isNull());  // 404 page
  EXPECT_FALSE(fs::exists("download/gone_24.bmp"));
  // A directory address names no file; nothing is fetched or written.
  sim.ClearRequests();
  EXPECT_TRUE(DownloadMenuIcon(sim.BaseUrl() + "/portal/icons/", "download/", stop).isNull());
  EXPECT_TRUE(sim.Requests().empty());
  EXPECT_TRUE(fs::is_empty("download"));
  // No server at all.
  EXPECT_TRUE(DownloadMenuIcon("http://127.0.0.1:1/x_24.bmp", "download/", stop).isNull());
  EXPECT_TRUE(fs::is_empty("download"));
}

TEST_F(MenuIconDownload, JobsFetchSmallThenLargeAndStopWhenAsked) {
  const std::vector<MenuIconJob> jobs = {{40000, Icon("ship_16.bmp"), Icon("ship_24.bmp")},
                                         {40001, Icon("none_16.bmp"), Icon("print_24.bmp")}};
  sim.ClearRequests();
  const std::vector<MenuIcons> icons = DownloadMenuIcons(jobs, "download/", stop);
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].small.size(), QSize(16, 16));
  EXPECT_EQ(icons[0].large.size(), QSize(24, 24));
  EXPECT_TRUE(icons[1].small.isNull());
  EXPECT_FALSE(icons[1].large.isNull());
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 3u);  // the simulator logs no request for an unknown path
  EXPECT_EQ(requests[0].target, "/portal/icons/ship_16.bmp");
  EXPECT_EQ(requests[1].target, "/portal/icons/ship_24.bmp");

  stop = true;
  EXPECT_TRUE(DownloadMenuIcons(jobs, "download/", stop).empty());
}

}  // namespace

namespace {

// The worker hands the icons to the GUI thread, or nothing once stopped;
// exit joins it either way. ThreadSanitizer runs this too.
TEST_F(MenuIconDownload, TheWorkerDeliversOnTheGuiThreadUnlessStopped) {
  const std::vector<MenuIconJob> jobs = {{40000, Icon("query_16.bmp"), Icon("query_24.bmp")}};
  auto go = std::make_shared<std::atomic<bool>>(false);
  std::vector<MenuIcons> delivered;
  bool onGuiThread = false;
  ASSERT_TRUE(StartMenuIconWorker(jobs, "download/", go, [&](const std::vector<MenuIcons>& icons) {
    onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    delivered = icons;
  }));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !delivered.empty(); }));
  EXPECT_TRUE(onGuiThread);
  EXPECT_EQ(delivered[0].large.size(), QSize(24, 24));

  // A server that never answers: stopping ends the transfer, nothing arrives.
  sim.Script("/portal/icons/slow_24.bmp", "silent");
  ::setenv("FETCHKIT_STALL_SECONDS", "60", 1);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  bool late = false;
  ASSERT_TRUE(StartMenuIconWorker({{40001, Icon("slow_24.bmp"), Icon("slow_24.bmp")}}, "download/", stop,
                                  [&](const std::vector<MenuIcons>&) { late = true; }));
  testing_support::PumpFor(300);
  stop->store(true);
  const auto before = std::chrono::steady_clock::now();
  platform::gui::ShutDownWorkers();
  platform::gui::AllowWorkers();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  QCoreApplication::processEvents();
  EXPECT_FALSE(late);
  EXPECT_TRUE(fs::is_empty("download") || !fs::exists("download/slow_24.bmp"));
}

}  // namespace
