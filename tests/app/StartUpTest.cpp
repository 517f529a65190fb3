// Start-up and exit of the whole client against the simulator: sign-in, the
// home page in the first tab, the frame's panes and tray icon, the folders
// and the dated log, and the exit that runs after every start.
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

#include "AboutDlg.h"
#include "AppTestSupport.h"
#include "platform/FileAttributes.h"
#include "platform/NamedMutex.h"
#include "platform/WindowsPath.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/NotifyIcon.h"

namespace apptest {
namespace {

using StartUpTest = ClientTest;

// Each case drives the client through the fixture: Start or StartAtHome brings it up, the checks
// read the frame, the option data, the simulator's requests or files under the working directory,
// and Exit ends it. Sign-in dialogs and message boxes are recorded in loginDialogs and boxes, so a
// case can also check that none appeared. Whatever alters the start, such as CancelLogins or a
// held update mutex, has to be set up before Start. Cases that look for the closing log line call
// Exit before they read the log.
TEST_F(StartUpTest, SignsInAndShowsTheHomePageInTheFirstTabOfAMaximisedFrame) {
  ASSERT_TRUE(StartAtHome());
  EXPECT_EQ(loginDialogs, 1);
  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_TRUE(Frame()->isMaximized());
  EXPECT_EQ(platform::gui::AfxGetMainWnd(), Frame());
  EXPECT_EQ(Tabs()->count(), 1);
  EXPECT_EQ(Frame()->windowTitle(), QString::fromUtf8("蕨谷寄件助手"));
  EXPECT_EQ(Frame()->GetPaneText(1), QString::fromUtf8("demo，您好！欢迎使用蕨谷寄件助手。"));

  // The home page carries the session id of this login.
  const auto homes = RequestsTo("/portal/home");
  ASSERT_EQ(homes.size(), 1u);
  const std::string sid = COptionCtrl::GetOptionData().GetSessionId();
  // With an empty id the next check would also pass for a client that sent no id at all.
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ(homes[0].target, "/portal/home?act=direct&sid=" + sid);
  EXPECT_EQ(COptionCtrl::GetOptionData().GetLocalVersion(), "1.0.0.0");

  QSystemTrayIcon* tray = platform::gui::FindNotifyIcon(Frame(), 128);
  ASSERT_NE(tray, nullptr);
  // The stored tip is ANSI text with CR LF, while the Qt tooltip holds the same text with a bare
  // LF.
  EXPECT_EQ(std::string(Frame()->m_trayIcon.m_nid.szTip), Ansi("蕨谷寄件助手 \r\n当前用户：demo"));
  EXPECT_EQ(tray->toolTip(), QString::fromUtf8("蕨谷寄件助手 \n当前用户：demo"));
  EXPECT_TRUE(Frame()->IsTimerRunning(TIMER_IDLE_LOCK));
  EXPECT_TRUE(Frame()->IsTimerRunning(TIMER_SESSION_REFRESH));
}

TEST_F(StartUpTest, MakesTheFoldersAndHidesAllButThePrintLogFolder) {
  ASSERT_TRUE(Start());
  const COptionData& options = COptionCtrl::GetOptionData();
  for (const std::string& folder : {std::string("log"), std::string("userdata"),
                                    platform::NativePath(options.GetDownloadPath()),
                                    platform::NativePath(options.GetUpdatePath())}) {
    // Trailing slashes go first, so "a/b//" is checked as "a/b"; the size test keeps a lone "/"
    // from becoming empty.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
    EXPECT_TRUE(platform::GetFileAttributes(path) & platform::kAttributeHidden) << path;
  }
  EXPECT_TRUE(std::filesystem::is_directory("printLog"));
  EXPECT_FALSE(platform::GetFileAttributes("printLog") & platform::kAttributeHidden);
}

TEST_F(StartUpTest, WritesTheDatedLogFromTheBannerToTheExitLine) {
  ASSERT_TRUE(Start());
  Exit();
  std::vector<std::filesystem::path> logs;
  for (const auto& entry : std::filesystem::directory_iterator("log")) {
    if (entry.path().extension() == ".log") logs.push_back(entry.path());
  }
  // directory_iterator promises no order. Sorting puts the dated name first, because the "2" of
  // its year comes before the "d" of "demo".
  std::sort(logs.begin(), logs.end());
  // The start-up log ("FVGroup_" and the date) and the user's.
  ASSERT_EQ(logs.size(), 2u);
  // rfind from position 0 can match only at the start, so a result of 0 means the name has this
  // prefix.
  EXPECT_EQ(logs[0].filename().string().rfind("FVGroup_2", 0), 0u) << logs[0];
  EXPECT_EQ(logs[1].filename().string().rfind("FVGroup_demo_", 0), 0u) << logs[1];
  // The log holds ANSI bytes and the literals here are UTF-8, so without the conversion the
  // Chinese texts would not be found.
  const std::string startUp = platform::AnsiToUtf8Text(testing_support::ReadFileBytes(logs[0]));
  EXPECT_EQ(startUp.rfind("[SYSTEM]", 0), 0u) << startUp;
  EXPECT_NE(startUp.find("AccounVerifying return:"), std::string::npos) << "the login is in the start-up log";
  // The switch to the user's log is announced in the log being left, not in the new one.
  EXPECT_NE(startUp.find("登录成功，日志转到：FVGroup_demo"), std::string::npos) << startUp;
  const std::string text = platform::AnsiToUtf8Text(testing_support::ReadFileBytes(logs[1]));
  // Nothing of the login reaches the user's file: the banner is its first line.
  EXPECT_EQ(text.rfind("[SYSTEM]", 0), 0u) << text;
  EXPECT_NE(text.find("=================================  SYSTEM START  ================================="),
            std::string::npos);
  EXPECT_NE(text.find("开始获取菜单"), std::string::npos);
  EXPECT_NE(text.find("客户端程序退出！"), std::string::npos);
  EXPECT_NE(ConfigFile().find("FirstRun=0"), std::string::npos);
}

// Start returns false as no frame came up, yet Exit must still run its closing steps and return 0.
// FirstRun=0 therefore does not depend on a successful login.
TEST_F(StartUpTest, CancelledFirstLoginEndsWithoutAFrameAndStillRecordsTheFirstRun) {
  CancelLogins();
  EXPECT_FALSE(Start());
  EXPECT_EQ(loginDialogs, 1);
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(Exit(), 0);
  EXPECT_NE(ConfigFile().find("FirstRun=0"), std::string::npos);
  EXPECT_TRUE(RequestsTo("/portal/home").empty());
  // The start-up log has the cancellation and the end.
  const std::string log = AppLog();
  EXPECT_NE(log.find("用户按了取消按钮"), std::string::npos) << log;
  EXPECT_NE(log.find("客户端程序退出！"), std::string::npos) << log;
}

TEST_F(StartUpTest, TheUpdateRunningBoxCarriesTheApplicationTitle) {
  // A title left over from an earlier start in this process would satisfy the caption check, so it
  // is cleared; the start has to set it before showing the box.
  platform::gui::SetApplicationTitle("");
  // The holder lives to the end of the case, so the mutex is held during the whole start.
  platform::NamedMutexHolder update("Program Update");
  ASSERT_TRUE(update.Held());
  EXPECT_FALSE(Start());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi("客户程序正在更新！"));
  EXPECT_EQ(boxes[0].caption, Ansi("蕨谷寄件助手"));
  EXPECT_EQ(loginDialogs, 0);
  EXPECT_EQ(Exit(), 0);
}

TEST_F(StartUpTest, TheAboutBoxNamesTheProductAndVersion) {
  ASSERT_TRUE(Start());
  // Queued before the command because OnCommand does not return while the box is open; the timer
  // fires inside the box's own event loop.
  QTimer::singleShot(0, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* about = dynamic_cast<CAboutDlg*>(window);
      if (!about) continue;
      const auto* title = platform::gui::GetDlgItemAs<QLabel>(about, 1001);
      EXPECT_EQ(about->windowTitle(), QString::fromUtf8("关于"));
      ASSERT_NE(title, nullptr);
      EXPECT_TRUE(title->text().startsWith(QString::fromUtf8("蕨谷寄件助手 1.0.0.0")));
      // Ends the box's event loop, which lets OnCommand return.
      about->accept();
    }
  });
  Frame()->OnCommand(ID_APP_ABOUT);
}

}  // namespace
}  // namespace apptest
