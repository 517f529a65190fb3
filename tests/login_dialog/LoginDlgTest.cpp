// The login dialog on screen (offscreen): its template, modes and client-type
// rules, focus, painting and dragging, and the OK flow typed through real key
// events against the simulator program.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "IdentityOnTheWire.h"
#include "LoginDialogTestSupport.h"
#include "LoginDlgTemplate.h"
#include "ShellTestSupport.h"

namespace {

using logintest::DialogUnderTest;
using logintest::GetDlgItem;
using logintest::GetDlgItemAs;
using logintest::PumpUntil;
using shelltest::Ansi;
using shelltest::Md5Hex;
using shelltest::kLoginPath;
using shelltest::kLoginTypesPath;
using shelltest::kPermissionPath;
using shelltest::kUpdatePath;


QString Qt8(const char* utf8) { return QString::fromUtf8(utf8); }

class LoginDialogTest : public shelltest::SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    COptionDataTestAccess::SetLoginTypeUrl((sim->BaseUrl() + kLoginTypesPath).c_str());
  }

  // A shown dialog, as the login flow shows it, once it has its version answer.
  std::unique_ptr<DialogUnderTest> Open(BOOL login, const char* user, int clientType = 0) {
    auto dialog = std::make_unique<DialogUnderTest>(login, Ansi(user), clientType);
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    EXPECT_TRUE(dialog->WaitForVersionAnswer());
    return dialog;
  }

  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const auto& request : sim->Requests()) targets.push_back(request.target);
    return targets;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text);
    return texts;
  }
  void ExpectThisMachinesIdentity(std::size_t request) const;
  std::string SentField(std::size_t request, const std::string& name) const {
    const auto requests = sim->Requests();
    if (request >= requests.size()) return "<no request>";
    for (const auto& [field, value] : simtest::SimulatorProcess::SplitForm(requests[request].body))
      if (field == name) return value;
    return "<no field>";
  }
};

// The identity a request carries is this machine's: each field deciphers to
// the value read here by other means, on one keystream in the sent order.
void LoginDialogTest::ExpectThisMachinesIdentity(std::size_t request) const {
  SCOPED_TRACE("identity sent with request " + std::to_string(request));
  const std::vector<unsigned char> stream = shelltest::Keystream(shelltest::kRc4Key, 1024);
  const std::string mac = shelltest::AdapterAddressText();
  const std::string cpu = shelltest::ProcessorIdText();
  const std::string board = shelltest::BoardSerialText();
  EXPECT_FALSE(mac.empty()) << "this machine has a network adapter";
  EXPECT_FALSE(cpu.empty()) << "this machine's processor answers CPUID";
  EXPECT_EQ(SentField(request, "mac"), shelltest::ExpectedHex(mac, stream, 0));
  EXPECT_EQ(SentField(request, "cpuId"), shelltest::ExpectedHex(cpu, stream, mac.size()));
  EXPECT_EQ(SentField(request, "mainboardId"), shelltest::ExpectedHex(board, stream, mac.size() + cpu.size()));
  // Which disk answers first is the probe's choice; its serial is one of the disks'.
  const std::size_t diskOffset = mac.size() + cpu.size() + board.size();
  const std::vector<std::string> disks = shelltest::DiskSerialTexts();
  std::vector<std::string> candidates;
  for (const std::string& serial : disks) candidates.push_back(shelltest::ExpectedHex(serial, stream, diskOffset));
  if (disks.empty()) candidates.push_back("");
  const std::string sent = SentField(request, "diskSn");
  EXPECT_TRUE(std::find(candidates.begin(), candidates.end(), sent) != candidates.end())
      << "diskSn \"" << sent << "\" is none of the disks' serials";
}

// The template at the shell font's 6 x 13 base units, controls found by id.
TEST_F(LoginDialogTest, EveryControlSitsAtItsTemplatePlace) {
  auto dialog = Open(TRUE, "", 1);  // type 1: every row where the template puts it
  EXPECT_EQ(dialog->size(), QSize(363, 270)) << "242 x 166 dialog units";
  EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint) << "no caption, no border";

  const std::map<int, QRect> places = {
      {1, {86, 211, 75, 23}},       {2, {197, 211, 75, 23}},     {1000, {125, 132, 170, 20}},
      {1001, {125, 161, 170, 20}},  {1023, {69, 133, 36, 13}},   {1022, {69, 163, 38, 13}},
      {1056, {0, 0, 380, 80}},      {1046, {122, 80, 115, 60}},  {1047, {122, 141, 116, 13}},
      {1048, {8, 250, 266, 13}},    {1051, {287, 234, 60, 23}},  {1024, {45, 104, 62, 13}},
  };
  for (const auto& [id, place] : places) {
    QWidget* control = GetDlgItem(dialog.get(), id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_EQ(control->geometry(), place) << "control " << id;
  }
  EXPECT_EQ(GetDlgItem(dialog.get(), 1021)->pos(), QPoint(125, 98));
  EXPECT_EQ(dialog->Ok()->text(), Qt8("登录"));
  EXPECT_TRUE(dialog->Ok()->isDefault());
  EXPECT_EQ(dialog->Cancel()->text(), Qt8("退出"));
  EXPECT_EQ(GetDlgItemAs<QLabel>(dialog.get(), 1023)->text(), Qt8("账号："));
  EXPECT_EQ(GetDlgItemAs<QLabel>(dialog.get(), 1022)->text(), Qt8("密码："));
  EXPECT_EQ(GetDlgItemAs<QLabel>(dialog.get(), 1024)->text(), Qt8("登录类型："));
  EXPECT_EQ(dialog->Password()->echoMode(), QLineEdit::Normal) << "the field shows the class's own stars";
}

TEST_F(LoginDialogTest, ClientTypeRules) {
  const struct {
    int clientType;
    bool loginTypeRow;
    int accountY;
    const char* accountLabel;
    QSize banner;
  } cases[] = {
      {0, false, 112, "账号：", {380, 80}},
      {1, true, 132, "账号：", {380, 80}},
      {2, false, 112, "工号", {380, 80}},
      {3, true, 132, "账号：", {231, 74}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "client type " << c.clientType);
    auto dialog = Open(TRUE, "", c.clientType);
    for (const int id : {1021, 1024}) {
      EXPECT_EQ(GetDlgItem(dialog.get(), id)->isVisible(), c.loginTypeRow) << id;
      EXPECT_EQ(GetDlgItem(dialog.get(), id)->isEnabled(), c.loginTypeRow) << id;
    }
    EXPECT_EQ(dialog->Account()->geometry(), QRect(125, c.accountY, 170, 20)) << "same size, 20 pixels higher";
    EXPECT_EQ(GetDlgItem(dialog.get(), 1023)->geometry(), QRect(69, c.accountY + 1, 36, 13));
    EXPECT_EQ(GetDlgItemAs<QLabel>(dialog.get(), 1023)->text(), Qt8(c.accountLabel));
    EXPECT_EQ(GetDlgItem(dialog.get(), 1056)->size(), c.banner);
    const QColor text = GetDlgItem(dialog.get(), 1022)->palette().color(QPalette::WindowText);
    EXPECT_EQ(text == QColor(Qt::white), c.clientType == 3) << "white static text on the dark background";
    if (c.loginTypeRow) {
      EXPECT_EQ(dialog->m_comboLoginType.count(), 3) << "the simulator's login types";
      EXPECT_EQ(dialog->m_comboLoginType.currentText(), Qt8("普通客户"));
    }
  }
}

TEST_F(LoginDialogTest, UnlockModeShowsTheUserAndAsksOnlyForThePassword) {
  auto dialog = Open(FALSE, "演示", 1);
  EXPECT_FALSE(dialog->Account()->isVisible());
  EXPECT_FALSE(GetDlgItem(dialog.get(), 1023)->isVisible());
  EXPECT_TRUE(GetDlgItem(dialog.get(), 1046)->isVisible()) << "the unlock picture";
  auto* user = GetDlgItemAs<QLabel>(dialog.get(), 1047);
  EXPECT_TRUE(user->isVisible());
  EXPECT_EQ(user->text(), Qt8("演示"));
  EXPECT_TRUE(user->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(dialog->Ok()->text(), Qt8("解锁"));
  EXPECT_FALSE(GetDlgItem(dialog.get(), 1021)->isVisible()) << "whatever the client type";
  EXPECT_FALSE(GetDlgItem(dialog.get(), 1024)->isVisible());
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog->focusWidget(), dialog->Password());
  EXPECT_EQ(dialog->versionQuestions.load(), 0) << "only a login checks for updates";
  EXPECT_TRUE(logintest::SaveScreenshot(*dialog, "unlock-mode"));
}

TEST_F(LoginDialogTest, FocusStartsInTheAccountWithoutAUserElseInThePassword) {
  auto fresh = Open(TRUE, "");
  EXPECT_EQ(fresh->focusWidget(), fresh->Account());
  EXPECT_EQ(fresh->Account()->text(), "");
  auto known = Open(TRUE, "演示");
  EXPECT_EQ(known->focusWidget(), known->Password());
  EXPECT_EQ(known->Account()->text(), Qt8("演示")) << "the last user fills the account";
  EXPECT_EQ(known->property("蕨谷寄件助手").toInt(), 0x1111) << "the single-instance mark";
  EXPECT_FALSE(known->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(known->windowIcon().isNull());
  EXPECT_TRUE(logintest::SaveScreenshot(*known, "login-mode"));
}

TEST_F(LoginDialogTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
  auto dialog = Open(TRUE, "");
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("账号不能为空！")});
  EXPECT_EQ(dialog->focusWidget(), dialog->Account());

  boxes.clear();
  QTest::keyClicks(dialog->Account(), "demo");
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("密码不能为空！")});
  EXPECT_EQ(boxes[0].caption, Ansi("蕨谷寄件助手"));
  EXPECT_EQ(dialog->focusWidget(), dialog->Password());
  EXPECT_TRUE(dialog->isVisible());

  // A password typed and deleted again is empty, not the deleted text.
  QTest::keyClicks(dialog->Password(), "abc");
  for (int i = 0; i < 3; ++i) QTest::keyClick(dialog->Password(), Qt::Key_Backspace);
  boxes.clear();
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("密码不能为空！")});
  EXPECT_TRUE(sim->Requests().empty()) << "nothing is sent";
}

TEST_F(LoginDialogTest, ASuccessfulLoginChecksTheMachineUploadsItOnceAndCloses) {
  for (const bool firstTime : {true, false}) {
    SCOPED_TRACE(firstTime ? "unknown machine" : "known machine");
    sim->ClearRequests();
    auto dialog = Open(TRUE, "");
    QTest::keyClicks(dialog->Account(), "demo");
    QTest::keyClicks(dialog->Password(), "demo1234");
    QTest::mouseClick(dialog->Ok(), Qt::LeftButton);

    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), platform::gui::IDOK);
    EXPECT_EQ(dialog->GetUserName(), "demo");
    EXPECT_EQ(dialog->GetSessionId().size(), 32u);
    EXPECT_EQ(dialog->GetAccountId(), "C10001");
    EXPECT_EQ(dialog->GetUserCId(), "");
    EXPECT_EQ(SentField(0, "pass"), Md5Hex("demo1234"));
    const std::vector<std::string> expected =
        firstTime ? std::vector<std::string>{kLoginPath, kPermissionPath, kUpdatePath}
                  : std::vector<std::string>{kLoginPath, kPermissionPath};
    EXPECT_EQ(Targets(), expected);
    EXPECT_EQ(SentField(1, "userId"), "demo");
    for (std::size_t request = 1; request < expected.size(); ++request) ExpectThisMachinesIdentity(request);
  }
}

TEST_F(LoginDialogTest, ClientType2SkipsThePermissionCheck) {
  auto dialog = Open(TRUE, "demo", 2);
  QTest::keyClicks(dialog->Password(), "demo1234");
  QTest::keyClick(dialog->Password(), Qt::Key_Return);  // Enter presses the default button
  EXPECT_EQ(dialog->result(), platform::gui::IDOK);
  EXPECT_EQ(Targets(), std::vector<std::string>{kLoginPath});
}

// What the user typed and kept, and nothing else, is the password: a Chinese
// character through the input method, a selection typed over, a Backspace in
// the middle.
TEST_F(LoginDialogTest, ThePasswordSentIsExactlyWhatWasTypedAndKept) {
  auto dialog = Open(TRUE, "demo");
  CSecureEdit* password = dialog->Password();
  QTest::keyClicks(password, "pa55");
  QInputMethodEvent commit;
  commit.setCommitString(Qt8("中"));
  QApplication::sendEvent(password, &commit);  // pa55中
  QTest::keyClick(password, Qt::Key_Home);
  QTest::keyClick(password, Qt::Key_Right);
  QTest::keyClick(password, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClicks(password, "X");  // pX55中
  QTest::keyClick(password, Qt::Key_Right);
  QTest::keyClick(password, Qt::Key_Backspace);  // pX5中
  EXPECT_EQ(password->text(), "*****");
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);

  EXPECT_EQ(SentField(0, "pass"), Md5Hex("pX5" + Ansi("中")));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("账号或密码错误")});
}

// A refused login: the service's reason, the password field emptied and
// focused for the next try, the account kept, the dialog open.
TEST_F(LoginDialogTest, AFailedLoginClearsThePasswordAndStaysOpen) {
  auto dialog = Open(TRUE, "");
  QTest::keyClicks(dialog->Account(), "demo");
  QTest::keyClicks(dialog->Password(), "wrong");
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("账号或密码错误")});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Password()->text(), "");
  EXPECT_EQ(dialog->Password()->GetRealText(), "");
  EXPECT_EQ(dialog->m_strPassword, "");
  EXPECT_EQ(dialog->focusWidget(), dialog->Password());
  EXPECT_EQ(dialog->Account()->text(), "demo");
  EXPECT_EQ(Targets(), std::vector<std::string>{kLoginPath}) << "no machine check after a refusal";

  // The next try starts from an empty password.
  QTest::keyClicks(dialog->Password(), "demo1234");
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), platform::gui::IDOK);
}

TEST_F(LoginDialogTest, RepliesThatFailEveryWayEndInTheirMessage) {
  const std::string noReply = Ansi("服务器未响应，请检查网络连接是否正常！");
  const std::string generic = Ansi("服务端响应错误，请与蕨谷软件支持部门联系。");
  const struct {
    const char* mode;
    const char* body;
    std::map<std::string, std::string> extra;
    std::string message;
  } cases[] = {
      {"silent", "", {}, noReply},  // accepts, never answers: the stall limit brings the dialog back
      {"status", "", {{"status", "500"}}, noReply},
      {"cutoff", "<response><result>fal", {}, generic},
      {"reply", "Service Unavailable", {}, generic},
      {"reply", "<response><result>TRUE</result><sid>S</sid></response>", {}, generic},
      {"reply", "<response><result>false</result><remark>\xE5\x81\x9C\xE7\x94\xA8</remark></response>", {}, Ansi("停用")},
      {"reply", "<response><result>true</result", {}, generic},
  };
  auto dialog = Open(TRUE, "demo");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.body);
    sim->Reset();
    ASSERT_TRUE(sim->Script(kLoginPath, c.mode, c.body, c.extra));
    boxes.clear();
    QTest::keyClicks(dialog->Password(), "demo1234");
    QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Password()->GetRealText(), "");
    EXPECT_EQ(dialog->GetSessionId(), "");
  }
}

TEST_F(LoginDialogTest, ThousandsOfCharactersAreSentWholeAndRefused) {
  auto dialog = Open(TRUE, "");
  const std::string account(4000, 'u');
  const std::string secret(3000, 'p');
  dialog->Account()->setText(QString::fromStdString(account));
  QTest::keyClicks(dialog->Password(), QString::fromStdString(secret));
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(SentField(0, "user"), account);
  EXPECT_EQ(SentField(0, "pass"), Md5Hex(secret));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("账号或密码错误")});
  EXPECT_EQ(dialog->Password()->GetRealText(), "");
}

TEST_F(LoginDialogTest, PastedControlCharactersEndInARefusal) {
  auto dialog = Open(TRUE, "");
  QApplication::clipboard()->setText(QString::fromUtf8("de\tmo\x01\x7f"));
  dialog->Account()->setFocus();
  QTest::keyClick(dialog->Account(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_FALSE(dialog->Account()->text().isEmpty()) << "the account takes pasted text";
  QTest::keyClick(dialog->Password(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(dialog->Password()->GetRealText(), "") << "the password field takes none";
  QTest::keyClicks(dialog->Password(), "demo1234");
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi("账号或密码错误")});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Password()->GetRealText(), "");
}

TEST_F(LoginDialogTest, CancelAndEscapeLeaveWithIdCancel) {
  auto byButton = Open(TRUE, "demo");
  QTest::mouseClick(byButton->Cancel(), Qt::LeftButton);
  EXPECT_EQ(byButton->result(), platform::gui::IDCANCEL);
  auto byKey = Open(TRUE, "demo");
  QTest::keyClick(byKey->Password(), Qt::Key_Escape);
  EXPECT_FALSE(byKey->isVisible());
  EXPECT_EQ(byKey->result(), platform::gui::IDCANCEL);
  EXPECT_TRUE(sim->Requests().empty());
}

TEST(LoginBands, FromAmberTowardWhiteIn4PixelSteps) {
  EXPECT_TRUE(LoginBands(80).empty()) << "80 pixels or less: nothing";
  const auto one = LoginBands(81);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].top, 0);
  EXPECT_EQ(one[0].bottom, 90);
  EXPECT_EQ(one[0].color, QColor(253, 197, 40));

  const auto bands = LoginBands(270);
  ASSERT_EQ(bands.size(), 48u);  // 80 + 4 * 47 < 270
  for (std::size_t n = 1; n < bands.size(); ++n) {
    EXPECT_EQ(bands[n].top, bands[n - 1].bottom);
    EXPECT_EQ(bands[n].bottom - bands[n].top, 4);
  }
  EXPECT_GE(bands.back().bottom, 270);
  EXPECT_EQ(bands[47].color, QColor(253, 244, 134));
  EXPECT_EQ(LoginBands(1000).back().color, QColor(253, 255, 255)) << "both channels stop at 255";
}

TEST_F(LoginDialogTest, TheBackgroundIsPaintedByClientType) {
  auto amber = Open(TRUE, "demo");
  const QImage shot = amber->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(2, 88)), QColor(253, 197, 40)) << "band 0 below the banner";
  EXPECT_EQ(QColor(shot.pixel(2, 265)), QColor(253, 241, 128)) << "band 44";
  auto dark = Open(TRUE, "demo", 3);
  EXPECT_EQ(QColor(dark->grab().toImage().pixel(2, 265)), QColor(52, 73, 94));
}

// The unlock picture's key colour is not drawn: the bands show through.
TEST_F(LoginDialogTest, TheUnlockPicturesKeyColourIsTransparent) {
  auto dialog = Open(FALSE, "demo");
  const QImage shot = dialog->grab().toImage();
  const QPoint corner = GetDlgItem(dialog.get(), 1046)->geometry().topLeft() + QPoint(1, 1);
  EXPECT_EQ(QColor(shot.pixel(corner)), QColor(253, 197, 40));
}

TEST_F(LoginDialogTest, AnyFreeSpotDragsTheDialog) {
  auto dialog = Open(TRUE, "demo");
  dialog->move(100, 100);
  const struct {
    const char* where;
    QWidget* target;
    QPoint at;
  } spots[] = {
      {"the background", dialog.get(), QPoint(20, 240)},
      {"a static", GetDlgItem(dialog.get(), 1022), QPoint(5, 5)},
      {"the banner", GetDlgItem(dialog.get(), 1056), QPoint(200, 40)},
  };
  for (const auto& spot : spots) {
    SCOPED_TRACE(spot.where);
    const QPoint start = dialog->pos();
    const QPoint global = spot.target->mapToGlobal(spot.at);
    QMouseEvent press(QEvent::MouseButtonPress, spot.at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(spot.target, &press);
    EXPECT_TRUE(dialog->m_bDragging);
    const QPoint moved = global + QPoint(37, -12);
    QMouseEvent move(QEvent::MouseMove, dialog->mapFromGlobal(moved), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    EXPECT_EQ(dialog->pos(), start + QPoint(37, -12));
    QMouseEvent release(QEvent::MouseButtonRelease, dialog->mapFromGlobal(moved), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &release);
    EXPECT_FALSE(dialog->m_bDragging);
    QMouseEvent after(QEvent::MouseMove, QPoint(1, 1), dialog->mapToGlobal(QPoint(1, 1)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &after);
    EXPECT_EQ(dialog->pos(), start + QPoint(37, -12)) << "no drag after the release";
  }
}

// The update layout and its failure as the user sees them (the worker's side
// is in LoginDlgUpdateTest.cpp).
TEST_F(LoginDialogTest, ScreenshotsOfTheUpdateLayout) {
  auto dialog = std::make_unique<DialogUnderTest>(TRUE, Ansi("demo"));
  dialog->newVersion = true;
  dialog->show();
  ASSERT_TRUE(dialog->WaitForVersionAnswer());
  dialog->m_progress.SetPos(40);
  EXPECT_EQ(dialog->size(), QSize(363, 293));
  EXPECT_TRUE(logintest::SaveScreenshot(*dialog, "update-in-progress"));
  dialog->ShowUpdateFailed();
  EXPECT_EQ(dialog->size(), QSize(363, 270));
  EXPECT_TRUE(logintest::SaveScreenshot(*dialog, "update-failed"));
}

// What a user sees while a slow version service has not answered yet: the
// dialog, its buttons disabled.
TEST_F(LoginDialogTest, ScreenshotWhileTheVersionQuestionWaits) {
  auto dialog = std::make_unique<DialogUnderTest>(TRUE, Ansi("demo"));
  dialog->holdVersionAnswer = true;
  dialog->show();
  bool saved = false;
  ASSERT_TRUE(dialog->AnswerVersionAfter([&] { saved = logintest::SaveScreenshot(*dialog, "login-version-question"); }));
  EXPECT_TRUE(saved);
}

// The real message box over the dialog, for a person to look at.
TEST_F(LoginDialogTest, ScreenshotOfAnErrorMessage) {
  platform::gui::SetMessageBoxHandler({});
  auto dialog = Open(TRUE, "demo");
  QImage composed;
  QString text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    text = box->text();
    composed = dialog->grab().toImage();
    const QImage boxShot = box->grab().toImage();
    QPainter painter(&composed);
    painter.drawImage((composed.width() - boxShot.width()) / 2, (composed.height() - boxShot.height()) / 2, boxShot);
    painter.end();
    box->accept();
  });
  QTest::mouseClick(dialog->Ok(), Qt::LeftButton);  // no password: the box
  EXPECT_EQ(text, Qt8("密码不能为空！"));
  ASSERT_FALSE(composed.isNull());
  EXPECT_TRUE(testing_support::SaveScreenshot(composed, QStringLiteral("error-message")));
}

}  // namespace
