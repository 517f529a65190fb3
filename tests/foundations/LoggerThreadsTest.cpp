#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Logger.h"
#include "LoggerTestSupport.h"

namespace {

struct ParsedLine {
  std::string level;
  int thread = -1;
  int number = -1;
  size_t payload = 0;
};

// "[LV]yyyy-mm-dd hh:mm:ss T<t> L<n> <p...>", or false.
bool Parse(const std::string& text, ParsedLine& parsed) {
  static const std::string stampShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() < 4 + stampShape.size() || text[0] != '[' || text[3] != ']') return false;
  for (size_t i = 0; i < stampShape.size(); ++i) {
    const char c = text[4 + i];
    if (stampShape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != stampShape[i]) return false;
  }
  int consumed = 0;
  if (std::sscanf(text.c_str() + 4 + stampShape.size(), " T%d L%d %n", &parsed.thread, &parsed.number,
                  &consumed) != 2 || consumed == 0) {
    return false;
  }
  const std::string payload = text.substr(4 + stampShape.size() + consumed);
  if (payload.find_first_not_of('p') != std::string::npos) return false;
  parsed.level = text.substr(1, 2);
  parsed.payload = payload.size();
  return true;
}

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 1000;  // 8000 lines: the file is reopened twice meanwhile

TEST(LoggerThreads, LinesFromManyThreadsStayWholeAndInOrder) {
  testing_support::WorkFolder folder;
  std::filesystem::create_directory("log");
  CLogger logger;
  logger.SetDir(".\\log\\");
  logger.SetName("threads", 1);

  const std::string payload(300, 'p');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&logger, &payload, t] {
      for (int n = 0; n < kLinesPerThread; ++n) {
        if (n % 2) {
          logger.Log("T%d L%d %s", t, n, payload.c_str());
        } else {
          logger.LogLevel(1, "T%d L%d %s", t, n, payload.c_str());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  logger.Close();

  std::vector<int> next(kThreads, 0);
  const std::vector<std::string> lines = logger_test::ReadLines("log/threads.log");
  ASSERT_EQ(lines.size(), size_t{kThreads * kLinesPerThread});
  for (const std::string& text : lines) {
    ParsedLine parsed;
    ASSERT_TRUE(Parse(text, parsed)) << text.substr(0, 80);
    ASSERT_TRUE(parsed.thread >= 0 && parsed.thread < kThreads) << text.substr(0, 80);
    EXPECT_EQ(parsed.number, next[parsed.thread]++) << "thread " << parsed.thread;
    EXPECT_EQ(parsed.level, parsed.number % 2 ? "ST" : "ER");
    EXPECT_EQ(parsed.payload, payload.size());
  }
}

}  // namespace
