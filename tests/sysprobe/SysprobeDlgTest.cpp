// The identity tool shows what the client's probes read, as the machine
// reports it, and only one copy of it shows at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AdapterAddress.h"
#include "PumpEvents.h"
#include "Resource.h"
#include "Screenshots.h"
#include "SysprobeDlg.h"
#include "WmiQuery.h"
#include "WorkFolder.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/SingleInstance.h"

namespace {

using platform::gui::GetDlgItemAs;
using testing_support::PumpUntil;

// Every test process gets a runtime folder of its own, so copies of the tool
// that other tests open at the same moment are never taken for peers.
class PrivateRuntimeFolder : public testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "sysprobe-run-XXXXXX").string();
    // mkdtemp replaces the six X's inside the string itself, so it needs the writable buffer from
    // data() and the finished name is copied from its result.
    m_folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(m_folder); }

 private:
  std::filesystem::path m_folder;
};
// Registered while the program's globals are built, since googletest must know an environment
// before RUN_ALL_TESTS. SetUp then runs before the first test, so later reads of XDG_RUNTIME_DIR,
// also in started programs, see the private folder. googletest owns the object and deletes it.
const auto* const kRuntimeFolder = testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

// A missing box comes back as a marker text, so a comparison fails with the id in its message
// instead of following a null pointer.
std::string EditText(const QWidget* dialog, int id) {
  const auto* edit = GetDlgItemAs<QLineEdit>(dialog, id);
  return edit ? edit->text().toStdString() : "<no edit " + std::to_string(id) + ">";
}

// A machine root whose sysfs holds only what the test writes.
class FixtureMachine {
 public:
  FixtureMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sysprobe-machine-XXXXXX").string();
    m_root = ::mkdtemp(pattern.data());
  }
  ~FixtureMachine() { std::filesystem::remove_all(m_root); }
  // `relative` must not start with a slash: joining an absolute path would drop m_root and write
  // to the real machine.
  void Write(const std::string& relative, const std::string& content) {
    const auto file = m_root / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before a dialog reads it.
    std::ofstream(file) << content;
  }
  probes::MachineRoots Roots() const { return {m_root.string(), (m_root / "dev").string()}; }

 private:
  std::filesystem::path m_root;
};

void SaveScreenshot(QWidget* window, const char* name) {
  EXPECT_TRUE(testing_support::SaveWindowScreenshot(*window, QString::fromUtf8(name)));
}

TEST(SysprobeDlg, TheTemplateIsTheDesignedDialog) {
  CSysprobeDlg dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "MAC地址采集器");
  const auto base = platform::gui::GetDialogBaseUnits(dialog.font());
  // The expected size is worked out from the dialog's own font, so the check does not depend on
  // which font the machine has.
  EXPECT_EQ(dialog.size(), platform::gui::MapDialogSize({247, 115}, base));
  for (int id : {IDC_EDIT_MAC, IDC_EDIT_CPUID, IDC_EDIT_BOARD_SERIAL}) {
    const auto* edit = GetDlgItemAs<QLineEdit>(&dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_TRUE(edit->isReadOnly()) << id;
    // The three boxes share left edge 93, width 113 and height 14 in dialog units; only the top
    // differs: 15 for the MAC, 38 for the CPU id, 63 for the board serial.
    EXPECT_EQ(edit->geometry(), platform::gui::MapDialogRect({93, id == IDC_EDIT_MAC ? 15 : id == IDC_EDIT_CPUID ? 38 : 63, 113, 14}, base));
  }
  auto* ok = GetDlgItemAs<QPushButton>(&dialog, 1);
  auto* cancel = GetDlgItemAs<QPushButton>(&dialog, 2);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok->text().toStdString(), "确定");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(cancel->text().toStdString(), "取消");
  std::vector<std::string> labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labels.push_back(label->text().toStdString());
  // Comparing the whole list also catches an extra label, a missing one or a changed order.
  EXPECT_EQ(labels, (std::vector<std::string>{"Mac地址:", "CPUID:", "主板序列号:"}));
}

// The boxes hold this machine's values, read by the client's own probes.
TEST(SysprobeDlg, ShowsThisMachinesValuesAsTheClientReadsThem) {
  CSysprobeDlg dialog;
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.show();
  char mac[128] = {};
  GetMacAddressText(mac);
  EXPECT_EQ(EditText(&dialog, IDC_EDIT_MAC), mac);
  if (*mac) {
    // The kernel's own listing of the adapter, with "-" for ":".
    std::string sysfs = mac;
    // Only the separators change, so letter case has to match too: "0a-1b-2c-3d-4e-5f" is looked
    // for as "0a:1b:2c:3d:4e:5f".
    std::replace(sysfs.begin(), sysfs.end(), '-', ':');
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
      std::string line;
      // An entry without a readable address leaves `line` empty, which cannot match because the
      // MAC is known to be non-empty here.
      std::getline(std::ifstream(entry.path() / "address"), line);
      listed = listed || line == sysfs;
    }
    EXPECT_TRUE(listed) << mac;
  }
  const std::string cpu = EditText(&dialog, IDC_EDIT_CPUID);
  EXPECT_EQ(cpu, GetWmiProperty("Win32_Processor", "ProcessorID"));
#if defined(__x86_64__) || defined(__i386__)
  ASSERT_EQ(cpu.size(), 16u);
  EXPECT_EQ(cpu.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cpu;
#endif
  EXPECT_EQ(EditText(&dialog, IDC_EDIT_BOARD_SERIAL), GetWmiPropertyUntrimmed("Win32_BaseBoard", "SerialNumber"));
  SaveScreenshot(&dialog, "sysprobe");
}

TEST(SysprobeDlg, TheBoardSerialKeepsItsBlanksAndMissingValuesShowEmpty) {
  // Only the line end is dropped from what the file holds, blanks stay. A file with nothing but a
  // line end shows "NULL", while no file at all shows an empty box.
  const struct {
    const char* what;
    const char* boardSerial;  // nullptr: no DMI tables at all
    const char* shown;
  } cases[] = {
      {"padded by the firmware", "  SN-0042  \n", "  SN-0042  "},
      {"no DMI tables", nullptr, ""},
      {"a record without a serial", "\n", "NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new root for each case, so a serial written for one row cannot be read by the next.
    FixtureMachine machine;
    if (c.boardSerial) machine.Write("class/dmi/id/board_serial", c.boardSerial);
    CSysprobeDlg dialog(machine.Roots());
    dialog.FillIdentityValues();
    dialog.DoDataExchange();
    EXPECT_EQ(EditText(&dialog, IDC_EDIT_BOARD_SERIAL), c.shown);
    EXPECT_EQ(dialog.m_strBoardSerial, c.shown);
  }
}

TEST(SysprobeDlg, TheValuesCanBeSelectedButNotChanged) {
  CSysprobeDlg dialog;
  // Set directly instead of probed, so the text is known on any machine; DoDataExchange carries it
  // from the member into the box.
  dialog.m_strCpuId = "0123456789ABCDEF";
  dialog.DoDataExchange();
  dialog.show();
  auto* edit = GetDlgItemAs<QLineEdit>(&dialog, IDC_EDIT_CPUID);
  edit->setFocus();
  // With everything selected, a single key would replace or delete the whole text if the box
  // accepted changes.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->selectedText().toStdString(), "0123456789ABCDEF");
  QTest::keyClicks(edit, "x");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text().toStdString(), "0123456789ABCDEF");
}

// A later start finds the open dialog, brings it forward and ends; once the
// dialog is gone the next start shows its own.
TEST(SysprobeDlg, ASecondStartBringsTheOpenDialogForward) {
  // The request runs on a second thread while this one keeps processing events, because the dialog
  // lives on this thread and can react only while its event loop runs.
  auto secondStart = [] {
    std::atomic<bool> done{false};
    bool found = false;
    std::thread asker([&] {
      found = EnumPeerDialogs();
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 15000);
    // The thread uses locals of this lambda by reference, so it must end before they go, also
    // after a timeout. Joining also makes the plain `found` safe to read.
    asker.join();
    return found;
  };
  int shown = 0;
  {
    CSysprobeDlg dialog;
    dialog.SetPeerShownHook([&] { ++shown; });
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    // Minimized first, so that being brought forward leaves something to check.
    dialog.showMinimized();
    EXPECT_TRUE(secondStart());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(dialog.isMinimized());
  }
  EXPECT_FALSE(secondStart());
}

TEST(SysprobeProgram, ASecondCopyEndsAtOnceWhileTheFirstStaysOpen) {
  // Taken from this process as it is now, so both copies get the same private runtime folder and
  // can find each other.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess first;
  first.setProcessEnvironment(environment);
  first.start(SYSPROBE_PROGRAM, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // The first copy listens once its dialog is up.
  const QString socket = QString::fromStdString(platform::gui::InstanceSocketPath(kPeerDialogMark));
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(socket) && waited.elapsed() < 15000) QThread::msleep(20);
  ASSERT_TRUE(QFileInfo::exists(socket));

  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(SYSPROBE_PROGRAM, {});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  if (!first.waitForFinished(5000)) first.kill();
  first.waitForFinished(5000);
}

}  // namespace

// What the tool and its libraries make for the user (its instance socket,
// caches) is nobody else's, even in folders open to others.
TEST(SysprobeProgram, WhatItMakesIsItsUsersOnly) {
  testing_support::WorkFolder work;
  namespace fs = std::filesystem;
  const fs::path run = work.path() / "run";
  const fs::path home = work.path() / "home";
  for (const fs::path& folder : {run, home}) {
    fs::create_directory(folder);
    // Mode 0755, set explicitly because a strict umask would otherwise leave the new folders
    // closed and the test would prove less.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.string()));
  environment.insert("HOME", QString::fromStdString(home.string()));
  // WorkFolder has set XDG_CONFIG_HOME; without these three, the defaults lie below HOME, inside
  // the tree checked at the end.
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) environment.remove(name);
  QProcess tool;
  tool.setProcessEnvironment(environment);
  tool.start(SYSPROBE_PROGRAM, {});
  ASSERT_TRUE(tool.waitForStarted(10000));
  // It listens once its dialog is up.
  const auto listening = [&] {
    for (const auto& entry : fs::directory_iterator(run))
      if (entry.is_socket()) return true;
    return false;
  };
  // Not an ASSERT: after a timeout the tool is still stopped and its files still checked.
  EXPECT_TRUE(PumpUntil(listening, 15000));
  tool.terminate();
  if (!tool.waitForFinished(5000)) tool.kill();
  tool.waitForFinished(5000);

  std::string open;
  // Walked only after the tool was stopped, so the tree is not changing underneath. Its working
  // folder is this one too, so stray files there are seen.
  for (const auto& entry : fs::recursive_directory_iterator(work.path())) {
    // The two folders were opened by the test itself, and Linux reports symbolic links as open to
    // everyone whatever they point to.
    if (entry.path() == run || entry.path() == home || entry.is_symlink()) continue;
    const fs::perms perms = fs::symlink_status(entry.path()).permissions();
    // One group or other bit is enough: 0600 passes, 0640 is listed. Paths are collected so that
    // one failure names them all.
    if ((perms & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) open += entry.path().string() + "\n";
  }
  EXPECT_EQ(open, "") << "open to others";
}
