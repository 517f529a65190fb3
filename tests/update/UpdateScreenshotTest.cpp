// What a user sees of the update road: the login dialog while the package
// comes in, and after a failed update. Saved for a person to look at.
#include <gtest/gtest.h>

#include <QLabel>

#include "LoginDialogTestSupport.h"
#include "UpdateTestSupport.h"

namespace {

using testing_support::PumpFor;
using testing_support::PumpUntil;
using updatetest::UpdateTest;
using updatetest::UpdatingLoginDlg;

TEST_F(UpdateTest, ScreenshotsWhileUpdatingAndAfterAFailure) {
  {
    ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", "slow"));
    UpdatingLoginDlg dialog;
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return dialog.m_progress.GetPos() >= 40; }, 20000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(logintest::SaveScreenshot(dialog, "login-update-progress"));
    ASSERT_TRUE(PumpUntil([&] { return !dialog.isVisible(); }, 20000));
  }
  const QString failed = QString::fromUtf8("更新失败，请联系蕨谷软件支持部门。。");
  const struct {
    const char* packageCase;
    const char* signatureCase;
    const char* shot;
  } refusals[] = {
      {"baddigest", "", "login-update-failed"},
      {"", "otherkey", "login-update-refused-offer"},  // signed with a key that is not ours
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.shot);
    sim->Reset();
    ASSERT_TRUE(sim->OfferUpdate("1.2.0.0", refusal.packageCase, refusal.signatureCase));
    UpdatingLoginDlg dialog;
    dialog.show();
    ASSERT_TRUE(PumpUntil([&] { return platform::gui::GetDlgItemAs<QLabel>(&dialog, 1048)->text() == failed; }, 20000));
    PumpFor(200);
    EXPECT_TRUE(logintest::SaveScreenshot(dialog, refusal.shot));
    EXPECT_FALSE(std::filesystem::exists(Package()));
  }
}

}  // namespace
