// The login dialog while a service answers slowly: the request runs on a
// worker, so the dialog keeps handling events, with its buttons disabled,
// and the request ends at its overall limit however the service trickles.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ShellTestSupport.h"
#include "TestLoginDlg.h"
#include "platform/gui/ControlId.h"

namespace {

using shelltest::Ansi;
using shelltest::kLoginPath;

constexpr char kNoReply[] = "服务器未响应，请检查网络连接是否正常！";

class LoginWaitTest : public shelltest::SimulatedServicesTest {
 protected:
  // Clicks OK and counts the timer ticks the dialog handles meanwhile and
  // those that saw both buttons disabled.
  void ClickOkCountingTicks(shelltest::TestLoginDlg& dialog) {
    platform::gui::GetDlgItemAs<QLineEdit>(&dialog, IDC_EDIT_ACCOUNT)->setText("demo");
    dialog.m_editPassword.SetRealText("demo1234");
    auto* ok = platform::gui::GetDlgItemAs<QPushButton>(&dialog, platform::gui::IDOK);
    auto* cancel = platform::gui::GetDlgItemAs<QPushButton>(&dialog, platform::gui::IDCANCEL);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      ++ticks;
      if (!ok->isEnabled() && !cancel->isEnabled()) ++ticksDisabled;
    });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    ok->click();
    elapsedMs = clock.elapsed();
    EXPECT_TRUE(ok->isEnabled() && cancel->isEnabled()) << "the buttons come back";
  }

  int ticks = 0;
  int ticksDisabled = 0;
  qint64 elapsedMs = 0;
};

TEST_F(LoginWaitTest, TwoBytesASecondEndAtTheLimitWhileTheDialogRuns) {
  ASSERT_TRUE(sim->Script(kLoginPath, "slow", "<response><result>true</result></response>",
                          {{"delay_ms", "0"}, {"chunk", "2"}, {"chunk_delay_ms", "1000"}}));
  shelltest::TestLoginDlg dialog;
  dialog.m_nRequestTimeLimitSeconds = 2;
  ClickOkCountingTicks(dialog);
  EXPECT_GE(elapsedMs, 1500);
  EXPECT_LT(elapsedMs, 15000) << "the overall limit ends the trickle";
  EXPECT_GE(ticksDisabled, 10) << "the dialog kept handling events, buttons disabled";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi(kNoReply));
  EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
}

TEST_F(LoginWaitTest, ASlowButCompleteReplySignsIn) {
  ASSERT_TRUE(sim->Script(kLoginPath, "slow", "<response><result>true</result><sid>SLOW</sid></response>",
                          {{"delay_ms", "300"}, {"chunk", "64"}, {"chunk_delay_ms", "100"}}));
  shelltest::TestLoginDlg dialog;
  dialog.clientType = 2;  // no permission check afterwards
  ClickOkCountingTicks(dialog);
  EXPECT_GE(ticksDisabled, 3);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(dialog.GetSessionId(), "SLOW");
  EXPECT_EQ(dialog.result(), platform::gui::IDOK);
}

}  // namespace
