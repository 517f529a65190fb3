// The login dialog's update layout, driven by a worker thread the way the
// update checker drives it: progress through PBM_SETPOS, a failure through
// ShowUpdateFailed, or IDCANCEL once the new version was started.
//
// The dialog is never painted here: painting runs Qt's own paint
// threads, whose locks ThreadSanitizer cannot see. Its look in these states
// is checked and photographed in LoginDlgTest.cpp.
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <atomic>

#include "LoginDialogTestSupport.h"
#include "ShellTestSupport.h"

namespace {

using logintest::DialogUnderTest;
using logintest::GetDlgItem;
using logintest::GetDlgItemAs;
using logintest::PumpUntil;
using namespace platform::gui;

class LoginUpdateTest : public shelltest::ShellTest {
 protected:
  // A login dialog told that a newer version exists; `work` runs on the
  // worker thread it starts.
  std::unique_ptr<DialogUnderTest> OpenUpdating(std::function<void(CLoginDlg*)> work) {
    auto dialog = std::make_unique<DialogUnderTest>(TRUE, "demo");
    dialog->newVersion = true;
    dialog->updateWork = std::move(work);
    dialog->setUpdatesEnabled(false);
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    return dialog;
  }
  QString Status(const CLoginDlg& dialog) const { return GetDlgItemAs<QLabel>(&dialog, 1048)->text(); }

  std::atomic<int> step{0};
  std::atomic<bool> proceed{false};
};

TEST_F(LoginUpdateTest, TheUpdateLayoutThenAFailureLetsTheUserOnlyLeave) {
  auto dialog = OpenUpdating([this](CLoginDlg* target) {
    SendMessage(&target->m_progress, PBM_SETPOS, 40);
    step = 1;
    while (!proceed) std::this_thread::yield();
    target->ShowUpdateFailed();
    step = 2;
  });
  ASSERT_TRUE(PumpUntil([&] { return step == 1; }));

  EXPECT_FALSE(dialog->Ok()->isEnabled());
  EXPECT_FALSE(dialog->Cancel()->isEnabled());
  EXPECT_EQ(Status(*dialog), QString::fromUtf8("正在更新.."));
  EXPECT_TRUE(GetDlgItem(dialog.get(), 1048)->isVisible());
  EXPECT_EQ(dialog->size(), QSize(363, 270 + 23)) << "taller by the progress bar";
  EXPECT_TRUE(dialog->m_progress.isVisible());
  EXPECT_EQ(dialog->m_progress.geometry(), QRect(0, 270, 363, 23)) << "a strip under the former bottom edge";
  EXPECT_EQ(dialog->m_progress.palette().color(QPalette::Highlight), QColor(251, 210, 4));
  EXPECT_EQ(dialog->m_progress.minimum(), 0);
  EXPECT_EQ(dialog->m_progress.maximum(), 100);
  EXPECT_EQ(dialog->m_progress.GetPos(), 40) << "moved by the worker";

  // The worker still uses the dialog: no keyboard or window-system cancel.
  QTest::keyClick(dialog->Password(), Qt::Key_Escape);
  dialog->close();
  QTest::keyClick(dialog->Password(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());

  const QPoint where = dialog->pos();
  proceed = true;
  ASSERT_TRUE(PumpUntil([&] { return step == 2; }));
  EXPECT_EQ(Status(*dialog), QString::fromUtf8("更新失败，请联系蕨谷软件支持部门。。"));
  EXPECT_TRUE(GetDlgItem(dialog.get(), 1048)->isVisible());
  EXPECT_TRUE(dialog->Cancel()->isEnabled());
  EXPECT_FALSE(dialog->Ok()->isEnabled()) << "only leaving is possible";
  EXPECT_FALSE(dialog->m_progress.isVisible());
  EXPECT_EQ(dialog->size(), QSize(363, 270)) << "its former size";
  EXPECT_EQ(dialog->pos(), where);

  QTest::keyClick(dialog->Password(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), IDCANCEL);
}

// After starting the new version the worker ends the dialog with IDCANCEL,
// whatever state its buttons are in.
TEST_F(LoginUpdateTest, TheWorkersCancelClosesTheDialog) {
  std::atomic<LRESULT> answered{-1};
  auto dialog = OpenUpdating([&](CLoginDlg* target) {
    SendMessage(&target->m_progress, PBM_SETPOS, 100);
    answered = SendMessage(target, WM_COMMAND, IDCANCEL);
  });
  ASSERT_TRUE(PumpUntil([&] { return answered != -1; }));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), IDCANCEL);
}

TEST_F(LoginUpdateTest, NoNewVersionNoUpdateLayout) {
  auto dialog = std::make_unique<DialogUnderTest>(TRUE, "demo");
  dialog->setUpdatesEnabled(false);
  dialog->show();
  ASSERT_TRUE(dialog->WaitForVersionAnswer());
  EXPECT_EQ(dialog->versionQuestions.load(), 1);
  EXPECT_TRUE(dialog->Ok()->isEnabled());
  EXPECT_FALSE(GetDlgItem(dialog.get(), 1048)->isVisible());
  EXPECT_FALSE(dialog->m_progress.isVisible());
  EXPECT_EQ(dialog->size(), QSize(363, 270));
}

}  // namespace

// The version question goes to the network: the dialog is up first and keeps
// taking input while it waits, with no way out or in until the answer.
TEST_F(LoginUpdateTest, TheVersionQuestionWaitsForTheDialogWhichKeepsRunning) {
  auto dialog = std::make_unique<DialogUnderTest>(TRUE, "demo");
  dialog->holdVersionAnswer = true;
  dialog->setUpdatesEnabled(false);  // unpainted: the question still comes
  dialog->show();
  QApplication::setActiveWindow(dialog.get());
  EXPECT_EQ(dialog->versionQuestions.load(), 0) << "asked once the dialog is up, not while it opens";
  EXPECT_FALSE(dialog->Ok()->isEnabled());
  EXPECT_FALSE(dialog->Cancel()->isEnabled());

  bool seenWhileAsked = false;
  ASSERT_TRUE(dialog->AnswerVersionAfter([&] {
    QTest::keyClicks(dialog->Password(), "pw");
    QTest::keyClick(dialog->Password(), Qt::Key_Escape);
    QTest::keyClick(dialog->Password(), Qt::Key_Return);
    seenWhileAsked = dialog->isVisible() && !dialog->Ok()->isEnabled() && !dialog->Cancel()->isEnabled();
  }));
  EXPECT_TRUE(seenWhileAsked) << "the dialog handled events while the question waited";
  EXPECT_EQ(dialog->m_editPassword.GetRealText(), "pw");
  EXPECT_TRUE(dialog->Cancel()->isEnabled());
  EXPECT_TRUE(dialog->isVisible()) << "Escape and Return meanwhile did nothing";
  EXPECT_EQ(dialog->versionQuestions.load(), 1);
}
