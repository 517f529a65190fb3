#include "FrameMenus.h"

#include <QMenu>

#include "AppIds.h"
#include "BrowserIds.h"
#include "platform/gui/MenuResource.h"

using platform::gui::AppendMenuCommand;

namespace {

QMenu* AddPopup(QMenu* bar, const char* text) {
  auto* popup = new QMenu(QString::fromUtf8(text), bar);
  bar->addMenu(popup);
  return popup;
}

// "文件(&F)" first and "帮助(&H)" last with nothing of ours between: the
// server menu's popups go between the two.
std::unique_ptr<QMenu> MainMenu() {
  auto bar = std::make_unique<QMenu>();
  QMenu* file = AddPopup(bar.get(), "文件(&F)");
  AppendMenuCommand(file, ID_ORDER_IMPORT, "订单导入(&I)");
  file->addSeparator();
  AppendMenuCommand(file, ID_AUTO_RUN, "开机自动运行")->setCheckable(true);
  AppendMenuCommand(file, ID_APP_OPTIONS, "选项(&O)");
  AppendMenuCommand(file, ID_INTERNET_OPTIONS, "Internet选项");
  file->addSeparator();
  AppendMenuCommand(file, ID_APP_LOCK, "锁定应用(&L)\tCtrl+L");
  AppendMenuCommand(file, ID_SWITCH_ACCOUNT, "切换账号(&C)");
  file->addSeparator();
  AppendMenuCommand(file, ID_APP_QUIT, "退出(&X)");
  QMenu* help = AddPopup(bar.get(), "帮助(&H)");
  AppendMenuCommand(help, ID_APP_ABOUT, "关于(&A)");
  return bar;
}

std::unique_ptr<QMenu> TrayMenu() {
  auto bar = std::make_unique<QMenu>();
  QMenu* popup = AddPopup(bar.get(), "Tray");
  AppendMenuCommand(popup, ID_TRAY_SHOW_MAIN, "显示主界面(&M)");
  popup->addSeparator();
  AppendMenuCommand(popup, ID_MESSAGE_MANAGER, "消息管理");
  AppendMenuCommand(popup, ID_APP_LOCK, "锁定应用(&L)");
  AppendMenuCommand(popup, ID_SWITCH_ACCOUNT, "切换账号");
  popup->addSeparator();
  AppendMenuCommand(popup, ID_APP_ABOUT, "关于(&A)");
  AppendMenuCommand(popup, ID_APP_QUIT, "退出(&X)");
  return bar;
}

std::unique_ptr<QMenu> TabMenu() {
  auto bar = std::make_unique<QMenu>();
  QMenu* popup = AddPopup(bar.get(), "Tab");
  AppendMenuCommand(popup, ID_FILE_CLOSE, "关闭(&C)");
  // Greyed in the resource; the view's update rule sets its real state.
  AppendMenuCommand(popup, ID_PAGE_CLOSE_OTHERS, "关闭其它页面")->setEnabled(false);
  AppendMenuCommand(popup, ID_PAGE_CLOSE_ALL, "关闭所有页面");
  AppendMenuCommand(popup, ID_PAGE_REFRESH, "刷新(&R)\tF5");
  return bar;
}

}  // namespace

void RegisterFrameMenus() {
  platform::gui::RegisterMenuResource(IDR_MAINFRAME_MENU, MainMenu);
  platform::gui::RegisterMenuResource(IDR_TRAY_MENU, TrayMenu);
  platform::gui::RegisterMenuResource(IDR_TAB_MENU, TabMenu);
}

bool IsCommandAwaitingFeature(UINT id) {
  return id == ID_INTERNET_OPTIONS;
}
