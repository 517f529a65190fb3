// The bounds of one import whatever its file: small sheets that amplify
// (one long shared string in thousands of cells, a long column name over a
// million blank rows) end at the bound on the encoded order text, hand
// nothing over and stay under the import's stated memory; a sheet whose
// orders take long but give little ends at the time limit; every loop over
// the orders asks its budget. Each conversion runs in a child process of its
// own, so its time and peak memory are its own.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "OrderJson.h"
#include "SheetFixtures.h"
#include "XmlSheetRows.h"

namespace {

using sheet::ReadFailure;

// Sanitizers keep freed memory aside and add shadow memory: under them the
// resident memory is not the program's own, and only the other bounds are
// checked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsTheProgramsOwn = false;
#else
constexpr bool kMemoryIsTheProgramsOwn = true;
#endif

struct ChildRun {
  int rows = -1;
  ReadFailure failure = ReadFailure::kNone;
  std::size_t jsonBytes = 0;
  std::size_t encodedBytes = 0;
  double seconds = 0;
  long growthKiB = 0;  // peak resident memory over what the child started with
  std::string detail;
};

// ExcelToOrderJson in a child process; what it gave comes back through a pipe.
ChildRun ConvertInChild(const std::string& path, const std::string& logFolder, const OrderSheetBounds& bounds) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    CString json;
    OrderSheetOutcome outcome;
    ChildRun run;
    run.rows = ExcelToOrderJson(path, json, logFolder, bounds, outcome);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    run.failure = outcome.failure;
    run.jsonBytes = json.size();
    run.encodedBytes = outcome.encoded.size();
    run.growthKiB = after.ru_maxrss - before.ru_maxrss;
    char fields[160];
    const int length = std::snprintf(fields, sizeof fields, "%d %d %zu %zu %.3f %ld ", run.rows,
                                     static_cast<int>(run.failure), run.jsonBytes, run.encodedBytes, run.seconds,
                                     run.growthKiB);
    std::string message(fields, static_cast<std::size_t>(length));
    message += outcome.detail;
    const ssize_t written = ::write(channel[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildRun run;
  int failure = 0, consumed = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(message.c_str(), "%d %d %zu %zu %lf %ld %n", &run.rows, &failure, &run.jsonBytes, &run.encodedBytes,
                  &run.seconds, &run.growthKiB, &consumed) != 6) {
    run.rows = -1;
    run.detail = "the child did not report (status " + std::to_string(status) + ")";
    return run;
  }
  run.failure = static_cast<ReadFailure>(failure);
  run.detail = message.substr(static_cast<std::size_t>(consumed));
  return run;
}

class ImportLimits : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(m_folder.path() / "log"); }
  std::string Write(const std::string& name, const std::string& bytes) {
    return sheettest::WriteSheet(m_folder, name, bytes);
  }
  std::string LogFolder() const { return (m_folder.path() / "log").string() + "/"; }
  testing_support::WorkFolder m_folder;
};

std::string Repeated(const char* utf8, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += utf8;
  return text;
}

// 595 orders of 20 cells, every cell the same shared string of 32,767 CJK
// characters: a file of some 260 KB whose orders would be over 1 GB of JSON.
std::string LongSharedStringWorkbook() {
  biff::Workbook book;
  book.Sheet("Sheet1");
  const std::uint32_t text = book.SharedString(Repeated("运", 32767));
  for (int column = 0; column < 20; ++column) book.Text(3, column, "c" + std::to_string(column));
  for (int row = 5; row < 600; ++row) {
    for (int column = 0; column < 20; ++column) book.SharedText(row, column, text);
  }
  return book.Bytes();
}

// A column name of 4 MiB, then the last row of the sheet: every row between
// is an order of empty values, each repeating the name; 4 MB whose orders
// would be 4 TB.
std::string LongNameOverBlankRowsSheet() {
  return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table>"
         "<Row><Cell><Data ss:Type=\"String\">" +
         std::string(sheet::kMaxXmlCellBytes, 'n') +
         "</Data></Cell></Row><Row ss:Index=\"1048576\"/></Table></Worksheet></Workbook>\n";
}

// Only the bound on the encoded text can end these soon: their time limit
// is ten minutes. Nothing is handed over, the memory stays under the
// import's bound, and the "excelOP" log names the bound.
TEST_F(ImportLimits, AmplifyingSheetsEndAtTheBoundOnTheOrderText) {
  const struct {
    const char* what;
    std::string path;
  } cases[] = {
      {"a long shared string in every cell", Write("long-string.xls", LongSharedStringWorkbook())},
      {"a long column name over a million blank rows", Write("long-name.xls", LongNameOverBlankRowsSheet())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(std::filesystem::file_size(c.path), 5u << 20);
    OrderSheetBounds bounds;
    bounds.limit = std::chrono::minutes(10);
    const ChildRun run = ConvertInChild(c.path, LogFolder(), bounds);
    std::printf("%s: %.2f s, peak resident memory +%ld MiB\n", c.what, run.seconds, run.growthKiB / 1024);
    EXPECT_EQ(run.rows, 0) << run.detail;
    EXPECT_EQ(run.failure, ReadFailure::kTooLarge) << run.detail;
    EXPECT_NE(run.detail.find("the most the order-import page takes"), std::string::npos) << run.detail;
    EXPECT_EQ(run.jsonBytes, 0u);
    EXPECT_EQ(run.encodedBytes, 0u);
    // A bound, not a speed: the import's own time limit.
    EXPECT_LT(run.seconds, std::chrono::duration<double>(sheet::ReadBudget::kDefaultLimit).count());
    if (kMemoryIsTheProgramsOwn) {
      EXPECT_LT(run.growthKiB * 1024, static_cast<long>(kMaxImportMemoryBytes)) << run.growthKiB << " KiB";
    }
  }
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder.path() / "log")) {
    log += testing_support::ReadFileBytes(entry.path());
  }
  EXPECT_NE(log.find("nothing imported: too large (the encoded order text would be longer than its limit of " +
                     std::to_string(kMaxOrderTextBytes)),
            std::string::npos)
      << log;
}

// The bound is the encoded text's: a sheet whose text is just under it
// imports whole, and the same with one more order does not.
TEST_F(ImportLimits, TheBoundIsOnTheEncodedTextExactly) {
  const std::string path = Write("orders.xls", sheettest::XmlWorkbook(sheettest::XmlRows(
                                                   {{"运单号", "收件人"}, {}, {"YT1", "张三"}, {"YT2", "李四"}})));
  CString json;
  OrderSheetOutcome whole;
  ASSERT_EQ(ExcelToOrderJson(path, json, LogFolder(), OrderSheetBounds(), whole), 2);
  EXPECT_EQ(whole.encoded, EncodeOrderText(json));
  OrderSheetBounds bounds;
  bounds.maxOrderText = whole.encoded.size();
  OrderSheetOutcome atTheBound;
  EXPECT_EQ(ExcelToOrderJson(path, json, LogFolder(), bounds, atTheBound), 2);
  EXPECT_EQ(atTheBound.encoded, whole.encoded);
  bounds.maxOrderText = whole.encoded.size() - 1;
  OrderSheetOutcome over;
  EXPECT_EQ(ExcelToOrderJson(path, json, LogFolder(), bounds, over), 0);
  EXPECT_EQ(over.failure, ReadFailure::kTooLarge);
  EXPECT_TRUE(over.encoded.empty());
  EXPECT_TRUE(json.empty());
}

// Orders that take long to make but give little text (each row converts
// 19 unnamed cells of 32,767 characters for one short member): only the
// time limit ends them, soon after it, with nothing handed over.
TEST_F(ImportLimits, SlowOrdersEndAtTheTimeLimit) {
  biff::Workbook book;
  book.Sheet("Sheet1").Text(3, 0, "a");
  const std::uint32_t text = book.SharedString(Repeated("运", 32767));
  for (int row = 5; row < 6005; ++row) {
    book.Text(row, 0, "ก");  // code page 936 lacks it: the row is converted cell by cell
    for (int column = 1; column < 20; ++column) book.SharedText(row, column, text);
  }
  const std::string path = Write("slow.xls", book.Bytes());
  ASSERT_LT(std::filesystem::file_size(path), 5u << 20);
  OrderSheetBounds bounds;
  bounds.limit = std::chrono::seconds(1);
  const ChildRun run = ConvertInChild(path, LogFolder(), bounds);
  std::printf("ended after %.2f s, peak resident memory +%ld MiB\n", run.seconds, run.growthKiB / 1024);
  EXPECT_EQ(run.rows, 0) << run.detail;
  EXPECT_EQ(run.failure, ReadFailure::kTimeLimit) << run.detail;
  EXPECT_EQ(run.encodedBytes, 0u);
  // Ended by the limit: a row takes milliseconds, the whole sheet a minute.
  EXPECT_LT(run.seconds, 1 + 10.0);
}

// Every order row asks the budget (the time limit and the program's stop
// request): the questions grow with the rows, in both sheet kinds.
TEST_F(ImportLimits, EveryOrderRowAsksItsBudget) {
  auto questions = [&](const std::string& path) {
    int asked = 0;
    OrderSheetBounds bounds;
    bounds.stopRequested = [&asked] {
      ++asked;
      return false;
    };
    CString json;
    OrderSheetOutcome outcome;
    EXPECT_GT(ExcelToOrderJson(path, json, LogFolder(), bounds, outcome), 0) << outcome.detail;
    return asked;
  };
  // The questions an .xls and an XML sheet of `rows` orders ask.
  auto sheets = [&](int rows) {
    biff::Workbook book;
    book.Sheet("Sheet1").Text(3, 0, "运单号");
    std::vector<sheettest::XmlRow> xmlRows = {{{"运单号"}}, {}};
    for (int row = 0; row < rows; ++row) {
      book.Integer(row + 5, 0, row);
      xmlRows.push_back({{std::to_string(row)}});
    }
    return std::pair(questions(Write("rows.xls", book.Bytes())),
                     questions(Write("rows-xml.xls", sheettest::XmlWorkbook(xmlRows))));
  };
  const auto [fewXls, fewXml] = sheets(100);
  const auto [manyXls, manyXml] = sheets(5100);
  EXPECT_GE(manyXls - fewXls, 5000);
  EXPECT_GE(manyXml - fewXml, 5000);
}

}  // namespace
