// The first requests of a process arriving from several threads at once:
// libcurl's global set-up must run once, and every request must get its own
// answer. Runs as its own program so these really are the first requests.

#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FetchkitTestSupport.h"
#include "WorkFolder.h"
#include "simhttp/Server.h"

namespace {

using fetchkit_test::Response;
using simhttp::Reply;
using simhttp::Request;

constexpr int kWorkers = 8;

TEST(FetchkitThreads, ConcurrentFirstRequestsEachGetTheirOwnAnswer) {
  testing_support::WorkFolder folder;
  simhttp::Server server;
  server.Route("*", "/echo",
               [](const Request& request) { return Reply::Text("got " + request.Query() + request.body); });
  ASSERT_TRUE(server.Start());
  const std::string url = server.BaseUrl() + "/echo";

  std::vector<std::string> replies(kWorkers);
  std::vector<std::string> files(kWorkers);
  std::latch start(kWorkers);
  std::vector<std::thread> workers;
  for (int worker = 0; worker < kWorkers; ++worker) {
    workers.emplace_back([&, worker] {
      const std::string id = std::to_string(worker);
      const std::string file = "worker" + id + ".txt";
      start.arrive_and_wait();
      CFetchkit fetch;
      fetch.AddParam("worker", id.c_str());
      Response reply;
      // Half the workers start with a text request, half with a download.
      if (worker % 2 == 0) {
        fetch.DoPost(url.c_str(), &reply.text, nullptr, false, false);
        replies[worker] = reply.str();
      } else {
        fetch.DownloadFile_Post(url.c_str(), file.c_str(), nullptr, nullptr);
        files[worker] = testing_support::ReadFileBytes(file);
      }
    });
  }
  for (auto& worker : workers) worker.join();

  std::set<std::string> bodies;
  for (int worker = 0; worker < kWorkers; ++worker) {
    const std::string expected = "got worker=" + std::to_string(worker);
    EXPECT_EQ(worker % 2 == 0 ? replies[worker] : files[worker], expected);
  }
  for (const auto& request : server.Requests()) bodies.insert(request.body);
  EXPECT_EQ(bodies.size(), static_cast<size_t>(kWorkers));
}

}  // namespace
