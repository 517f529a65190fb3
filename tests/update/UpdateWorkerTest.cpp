// The login dialog's update road with the real worker against the
// simulator program: the progress strip moves from the worker thread, the
// update lock is held for the whole road, a verified package starts and
// ends the dialog, anything else shows the failure and lets the user leave.
//
// The dialog is never painted here (Qt's paint threads are not visible to
// ThreadSanitizer); its look is photographed in UpdateScreenshotTest.cpp.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <set>

#include "UpdateTestSupport.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/MessageBox.h"

namespace {

using testing_support::PumpFor;
using testing_support::PumpUntil;
using updatetest::UpdateTest;
using updatetest::UpdatingLoginDlg;

class UpdateWorkerTest : public UpdateTest {
 protected:
  // Shows the dialog (which asks for a version and, on yes, starts the
  // worker) and pumps until it closes or `limitMs` passed, noting each
  // progress position and whether the update lock was held meanwhile.
  void RunDialog(UpdatingLoginDlg& dialog, int limitMs = 20000) {
    dialog.setUpdatesEnabled(false);
    dialog.show();
    PumpUntil(
        [&] {
          positions.insert(dialog.m_progress.GetPos());
          lockSeen = lockSeen || UpdateLockHeld();
          return !dialog.isVisible() || Status(dialog) == Failed();
        },
        limitMs);
  }
  static QString Status(const UpdatingLoginDlg& dialog) {
    return platform::gui::GetDlgItemAs<QLabel>(&dialog, 1048)->text();
  }
  static QString Failed() { return QString::fromUtf8("更新失败，请联系蕨谷软件支持部门。。"); }
  static QPushButton* Button(const UpdatingLoginDlg& dialog, int id) {
    return platform::gui::GetDlgItemAs<QPushButton>(&dialog, id);
  }

  std::set<int> positions;
  bool lockSeen = false;
};

TEST_F(UpdateWorkerTest, AVerifiedPackageStartsWithProgressAndEndsTheDialog) {
  ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", "slow"));
  UpdatingLoginDlg dialog;
  RunDialog(dialog);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), platform::gui::IDCANCEL) << "the worker's cancel ends the program";
  EXPECT_TRUE(WaitForRecord());
  EXPECT_TRUE(lockSeen) << "the worker holds the update lock while it fetches";
  // The strip moved through the download, from the worker thread.
  std::set<int> between;
  for (int position : positions) {
    if (position > 0 && position < 100) between.insert(position);
  }
  EXPECT_GE(between.size(), 3u) << "positions seen: " << positions.size();
  EXPECT_TRUE(positions.count(0));
  EXPECT_EQ(RequestsTo("interface_file_version.php"), 2) << "the dialog's question and the worker's";
  platform::gui::ShutDownWorkers();
  EXPECT_FALSE(UpdateLockHeld()) << "released when the worker ends";
}

TEST_F(UpdateWorkerTest, WithoutAKnownLengthTheStripStaysAtZero) {
  ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", "nolength"));
  UpdatingLoginDlg dialog;
  RunDialog(dialog);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(WaitForRecord());
  EXPECT_EQ(positions, std::set<int>{0});
}

// Every way the road can fail shows the failure; the lock goes, the user
// can only leave, nothing runs.
TEST_F(UpdateWorkerTest, AFailedUpdateShowsItAndStartsNothing) {
  const struct {
    const char* label;
    const char* packageCase;
    bool offerOnSecondQuestion;  // false: the worker's own question finds no newer version
  } cases[] = {
      {"digest does not match", "baddigest", true},
      {"an error page instead of the package", "error", true},
      {"cut off halfway", "cutoff", true},
      {"a foreign host", "foreign", true},
      {"no newer version any more", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim->Reset();
    ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", c.packageCase));
    UpdatingLoginDlg dialog;
    // The dialog's own question sees the offer; it may be gone by the worker's.
    if (!c.offerOnSecondQuestion) dialog.afterVersionQuestion = [] { sim->Reset(); };
    RunDialog(dialog);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(Status(dialog), Failed());
    EXPECT_TRUE(Button(dialog, platform::gui::IDCANCEL)->isEnabled());
    EXPECT_FALSE(Button(dialog, platform::gui::IDOK)->isEnabled());
    EXPECT_FALSE(dialog.m_progress.isVisible());
    platform::gui::ShutDownWorkers();
    platform::gui::AllowWorkers();
    EXPECT_FALSE(UpdateLockHeld());
    EXPECT_FALSE(std::filesystem::exists(Record()));
    Button(dialog, platform::gui::IDCANCEL)->click();
    EXPECT_EQ(dialog.result(), platform::gui::IDCANCEL);
  }
}

// A package that trickles, or grows past the cap, ends the update state
// within the limits: the dialog shows the failure and lets the user leave.
TEST_F(UpdateWorkerTest, TheDialogLeavesItsUpdateStateWithinTheLimits) {
  for (const char* packageCase : {"trickle", "oversize-nolength", "lyinglength"}) {
    SCOPED_TRACE(packageCase);
    // Only the trickle's bound is narrow: a sanitized build on a busy machine
    // may be slow to send the others.
    update::PackageLimits limits = TestLimits();
    if (std::string(packageCase) == "trickle") limits.timeLimit = std::chrono::seconds(3);
    update::SetDefaultPackageLimits(limits);
    sim->Reset();
    ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", packageCase));
    UpdatingLoginDlg dialog;
    RunDialog(dialog, 120000);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(Status(dialog), Failed());
    EXPECT_TRUE(Button(dialog, platform::gui::IDCANCEL)->isEnabled());
    platform::gui::ShutDownWorkers();
    platform::gui::AllowWorkers();
    EXPECT_FALSE(std::filesystem::exists(Package()));
    EXPECT_FALSE(std::filesystem::exists(Record()));
    Button(dialog, platform::gui::IDCANCEL)->click();
  }
}

// The window system's close and Escape are refused while the worker runs;
// the download goes on to its end.
TEST_F(UpdateWorkerTest, TheDialogCannotBeClosedDuringTheDownload) {
  ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", "slow"));
  UpdatingLoginDlg dialog;
  dialog.setUpdatesEnabled(false);
  dialog.show();
  ASSERT_TRUE(PumpUntil([&] { return dialog.m_progress.GetPos() > 0; }));
  dialog.close();
  static_cast<QDialog&>(dialog).reject();
  static_cast<QDialog&>(dialog).done(platform::gui::IDOK);  // not even a direct end
  PumpFor(100);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }, 20000));
  EXPECT_TRUE(WaitForRecord());
}

}  // namespace
