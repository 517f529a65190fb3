// The message pop-up on a real X server, as a user sees it: under openbox
// (window_manager_tests) and with no window manager at all
// (news_popup_bare_x_tests). Before and after the record dialog has been
// open, and after a lock and unlock, the screen shows the pop-up's face and
// text where it stands, not a black rectangle; under a window manager it
// comes back where the user last left it.
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextEdit>

#include "AppTestSupport.h"
#include "NewsItem.h"
#include "platform/gui/WindowManager.h"

namespace apptest {
namespace {

class NewsPopupOnX : public ClientTest {
 protected:
  CNewsDlg& Popup() const { return Frame()->m_dlgNews; }

  void ShowDialogMessage(const char* title) {
    CNewsItem item;
    item.SetTitle(Ansi(title));
    item.SetContent(Ansi("今晚 22:00 至 23:00 系统维护，届时暂停下单。"));
    item.SetRemindType("dialog");
    item.SetClassPath(Ansi("通知/系统/"));
    platform::gui::SendMessage(Frame(), WM_SHOW_MESSAGE, 0, reinterpret_cast<platform::gui::LPARAM>(&item));
  }

  static QWidget* ShownRecordDialog() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->windowTitle() == QString::fromUtf8("消息记录") && window->isVisible()) return window;
    return nullptr;
  }

  // The screen where the pop-up's client area is, as the X server shows it.
  QImage PopupOnScreen() const {
    const QPoint at = Popup().mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), Popup().width(), Popup().height()).toImage();
  }

  // Painted: the screen shows what the pop-up draws now (its title line
  // with this message's title, its face, its text), not black and not what
  // stood there before.
  bool PopupPainted(QImage* shot = nullptr) const {
    if (!Popup().isVisible()) return false;
    const QImage screen = PopupOnScreen().convertToFormat(QImage::Format_RGB32);
    if (shot) *shot = screen;
    const QImage drawn = Popup().grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != drawn.size()) return false;
    const auto matching = [&](const QRect& area) {
      int same = 0;
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
          const QRgb a = screen.pixel(x, y), b = drawn.pixel(x, y);
          same += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 24;
        }
      return same >= area.width() * area.height() * 99 / 100;
    };
    int black = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) black += (screen.pixel(x, y) & 0xF0F0F0) == 0;
    return black < screen.width() * screen.height() / 20 && matching(screen.rect()) &&
           matching(Popup().TitleLine()->geometry());
  }

  void ExpectPopupPainted(const char* when, const char* shotName) {
    QImage shot;
    const bool painted = PumpUntil([&] { return PopupPainted(&shot); }, 15000);
    const std::string name = std::string(shotName) + (platform::gui::WindowManagerRunning() ? "-openbox" : "-bare-x");
    shot.save(QString::fromStdString(std::string(SHIPDESK_SCREENSHOT_DIR) + "/" + name + ".png"));
    EXPECT_TRUE(painted) << when << ": the pop-up is not painted on the screen (see " << name << ".png)";
  }

  static void Wmctrl(const QStringList& arguments) { QProcess::execute(QStringLiteral("wmctrl"), arguments); }
};

TEST_F(NewsPopupOnX, PaintsAfterTheRecordDialogAndAfterALock) {
  std::filesystem::create_directories(SHIPDESK_SCREENSHOT_DIR);
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  ASSERT_TRUE(StartAtHome());
  // The record dialog first: the pop-up's first show comes after it.
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  QWidget* record = ShownRecordDialog();
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(record));
  ShowDialogMessage("记录对话框打开时");
  ExpectPopupPainted("with the record dialog open", "news-popup-with-record");

  record->close();
  Popup().hide();
  ShowDialogMessage("记录对话框关闭后");
  ExpectPopupPainted("after the record dialog was closed", "news-popup-after-record");

  // Open while the record dialog opens over it and closes again.
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(record));
  record->close();
  ExpectPopupPainted("after the record dialog opened over it", "news-popup-under-record");

  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_APP_LOCK);
  ASSERT_TRUE(PumpUntil([&] { return loginDialogs == 2 && Frame()->isVisible() && Popup().isVisible(); }, 30000));
  ExpectPopupPainted("after a lock and unlock", "news-popup-after-unlock");
}

// What a user does with the window manager's frames: the pop-up closed by
// its frame's close button, the record dialog maximised, minimised and closed
// by its frame; each next message's pop-up is painted on top.
TEST_F(NewsPopupOnX, PaintsAfterTheWindowManagerClosedItAndTheRecordDialog) {
  if (!platform::gui::WindowManagerRunning()) GTEST_SKIP() << "only a window manager has frames to close by";
  std::filesystem::create_directories(SHIPDESK_SCREENSHOT_DIR);
  ASSERT_TRUE(StartAtHome());
  ShowDialogMessage("第一条");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Popup()));
  platform::gui::SendMessage(Frame(), platform::gui::WM_COMMAND, ID_MESSAGE_MANAGER);
  QWidget* record = ShownRecordDialog();
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(record));
  const QString recordId = QString::number(record->winId());
  Wmctrl({QStringLiteral("-i"), QStringLiteral("-r"), recordId, QStringLiteral("-b"),
          QStringLiteral("add,maximized_vert,maximized_horz")});
  ASSERT_TRUE(PumpUntil([&] { return record->isMaximized(); }));
  Wmctrl({QStringLiteral("-i"), QStringLiteral("-c"), QString::number(Popup().winId())});
  ASSERT_TRUE(PumpUntil([&] { return !Popup().isVisible(); }));
  ShowDialogMessage("窗口管理器关闭之后");
  ExpectPopupPainted("after the window manager closed it, over the maximised record dialog",
                     "news-popup-over-maximised-record");

  record->showMinimized();
  ASSERT_TRUE(PumpUntil([&] { return record->isMinimized(); }));
  QTest::mouseClick(Popup().CloseButton(), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return !Popup().isVisible(); }));
  ShowDialogMessage("记录对话框最小化时");
  ExpectPopupPainted("with the record dialog minimised", "news-popup-record-minimised");

  Wmctrl({QStringLiteral("-i"), QStringLiteral("-c"), recordId});
  ASSERT_TRUE(PumpUntil([&] { return !record->isVisible(); }));
  QTest::mouseClick(Popup().CloseButton(), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return !Popup().isVisible(); }));
  ShowDialogMessage("记录对话框由窗口管理器关闭后");
  ExpectPopupPainted("after the window manager closed the record dialog", "news-popup-after-record-closed-by-frame");
}

TEST_F(NewsPopupOnX, ComesBackWhereTheWindowManagerLastHadIt) {
  if (!platform::gui::WindowManagerRunning()) GTEST_SKIP() << "only a window manager moves a window for the user";
  ASSERT_TRUE(StartAtHome());
  ShowDialogMessage("第一条");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Popup()));
  // What a user's drag and resize by the frame do: the window manager moves it.
  const QRect before = Popup().geometry();
  const QRect wanted(QPoint(130, 110), Popup().size() + QSize(80, 60));
  Wmctrl({QStringLiteral("-i"), QStringLiteral("-r"), QString::number(Popup().winId()), QStringLiteral("-e"),
          QStringLiteral("0,%1,%2,%3,%4").arg(wanted.x()).arg(wanted.y()).arg(wanted.width()).arg(wanted.height())});
  ASSERT_TRUE(PumpUntil([&] {
    return Popup().size() == wanted.size() && Popup().geometry().topLeft() != before.topLeft();
  }));
  const QRect left = Popup().geometry();

  // Closed by its button, then the next message.
  QTest::mouseClick(Popup().CloseButton(), Qt::LeftButton);
  ASSERT_TRUE(PumpUntil([&] { return !Popup().isVisible(); }));
  ShowDialogMessage("第二条");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Popup()));
  EXPECT_TRUE(PumpUntil([&] { return Popup().geometry() == left; }))
      << "back at " << Popup().geometry().x() << "," << Popup().geometry().y() << " " << Popup().width() << "x"
      << Popup().height() << ", left at " << left.x() << "," << left.y() << " " << left.width() << "x"
      << left.height();
}

}  // namespace
}  // namespace apptest
