// Everything the program writes for its user is nobody else's: after a
// sign-in, a label, an import and a message, every file and folder it made
// (settings, registry, logs, print logs, messages, labels, the browser's
// profile and caches) is readable by its user only. The program runs as its
// own process with its home, caches and temporary folder inside the test's
// folder, so every place it writes can be looked at; its own folders that an
// earlier run left open are narrowed.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "AppTestSupport.h"
#include "ClientWithPrinter.h"
#include "ProgramRun.h"
#include "SheetFixtures.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// The first order of the portal's label page.
constexpr char kLabelOrder[] = "SF1000000001";

class PrivateFilesTest : public ClientWithPrinterTest {
 protected:
  // Everything under the work folder now, links not followed.
  std::set<fs::path> Existing() const {
    std::set<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(m_work.path())) paths.insert(entry.path());
    return paths;
  }

  std::string Sheet() {
    biff::Workbook book;
    book.Sheet("Sheet1").Text(0, 0, "订单导入模板");
    book.Text(3, 0, "运单号").Text(3, 1, "收件人").Text(3, 2, "电话");
    book.Text(5, 0, "YT0001").Text(5, 1, "张三").Number(5, 2, 13800138000.0);
    return sheettest::WriteSheet(m_work, "订单.xls", book.Bytes());
  }
};

TEST_F(PrivateFilesTest, EverythingTheProgramMakesIsItsUsersOnly) {
  const fs::path home = m_work.path() / "home";
  const fs::path temp = m_work.path() / "tmp";
  for (const fs::path& folder : {home, temp}) {
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);  // open, as a home or /tmp is: what the program puts inside counts
  }
  // Folders of the program's own that an earlier run left open to others.
  const fs::path leftOpen[] = {m_work.path() / "log", m_work.path() / "userdata", m_work.path() / "printLog",
                               home / ".config/Shipdesk/registry"};
  for (const fs::path& folder : leftOpen) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
  }
  const std::string sheet = Sheet();
  ASSERT_TRUE(sim->Script("/session/keepalive", "reply",
                          "<response><result>true</result><datas><data><type>1</type><title>privacy</title>"
                          "<class>x/notice/</class><time>2026-12-17 10:00:00</time><content>c</content>"
                          "<reader>dialog</reader><url></url></data></datas></response>"));
  const std::set<fs::path> before = Existing();

  {
    const auto q = [](const fs::path& path) { return QString::fromStdString(path.string()); };
    ProgramRun run(m_work.path(), {{"XDG_RUNTIME_DIR", qEnvironmentVariable("XDG_RUNTIME_DIR")},
                                   {"SHIPDESK_PROVISIONING", qEnvironmentVariable("SHIPDESK_PROVISIONING")},
                                   {"HOME", q(home)},
                                   {"XDG_CONFIG_HOME", q(home / ".config")},
                                   {"XDG_DATA_HOME", q(home / ".local/share")},
                                   {"XDG_CACHE_HOME", q(home / ".cache")},
                                   {"SHIPDESK_REGISTRY_DIR", ""},
                                   {"TMPDIR", q(temp)},
                                   {"SHIPDESK_DEMO_SIGNIN", "demo:demo1234"},
                                   {"SHIPDESK_DEMO_PRINT", kLabelOrder},
                                   {"SHIPDESK_DEMO_SHEET", QString::fromStdString(sheet)},
                                   {"SHIPDESK_DEMO_COMMANDS", "1"}});
    ASSERT_TRUE(run.WaitFor("label-printed")) << run.Events();
    EXPECT_FALSE(RequestsTo("/label/pdf").empty());
    run.Send("import");
    ASSERT_TRUE(PumpUntil([&] { return !RequestsTo("/portal/import").empty(); }, 60000)) << run.Events();
    run.Send("keepalive");
    // The login's message is on screen, so this one waits in the store.
    ASSERT_TRUE(PumpUntil(
        [&] {
          return testing_support::ReadFileBytes(m_work.path() / "userdata" / "FVGroup.db").find("privacy") !=
                 std::string::npos;
        },
        60000))
        << run.Events();
    run.Send("quit");
    EXPECT_EQ(run.WaitForExit(), 0) << run.Errors();
  }

  // The places the run was to write in: each made, and nothing in any of
  // them open to others.
  for (const fs::path& made : {m_work.path() / "FvOption.cfg", m_work.path() / "log", m_work.path() / "printLog",
                               m_work.path() / "userdata" / "FVGroup.db", home / ".config/Shipdesk/registry",
                               temp / ("pdfdownload-" + std::to_string(::geteuid()))}) {
    EXPECT_TRUE(fs::exists(made)) << made;
  }
  std::ostringstream open;
  for (const fs::path& folder : leftOpen) {
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
    if ((info.st_mode & 077) != 0) open << folder << " " << std::oct << (info.st_mode & 07777) << "\n";
  }
  for (const auto& entry : fs::recursive_directory_iterator(m_work.path())) {
    if (before.count(entry.path()) || entry.is_symlink()) continue;
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0) << entry.path();
    if ((info.st_mode & 077) != 0) open << entry.path() << " " << std::oct << (info.st_mode & 07777) << "\n";
  }
  EXPECT_EQ(open.str(), "") << "open to others";
}

}  // namespace
}  // namespace apptest
