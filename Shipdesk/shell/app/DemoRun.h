#pragma once
// Demo and measuring hooks of the program, compiled in and switched on only
// by environment variables (the README's run script and the benchmark use
// them; a user never sets them):
//   SHIPDESK_DEMO_SIGNIN=user:password  signs in automatically with that
//                                       account once the login dialog shows
//   SHIPDESK_DEMO_SHOTS=<folder>        saves login.png and main.png (the
//                                       main window with its home page) there
//   SHIPDESK_DEMO_EVENTS=1              prints "shipdesk-demo: <event>" lines
//                                       (login-shown once the login dialog
//                                       has painted, login-ok, home-loaded
//                                       with the resident memory in KiB)
//   SHIPDESK_DEMO_QUIT=1                exits once the home page has loaded
//                                       (and been saved); =login-shown exits
//                                       at once when the login dialog has
//                                       painted
//   SHIPDESK_DEMO_PRINT=<order id>      once main.png is saved, opens the
//                                       portal's label page (面单打印) in a
//                                       tab, does what the order's 打印
//                                       button does, and once the page has
//                                       been told the result saves print.png
//                                       ("label-printed <result>" event);
//                                       SHIPDESK_DEMO_QUIT then exits after
//                                       that instead of after main.png
//   SHIPDESK_DEMO_BOXES=<file>          message boxes are not shown: their
//                                       texts (UTF-8) go to the file, one a
//                                       line, and each is answered OK/Yes
//   SHIPDESK_DEMO_SHEET=<path>          the open-file dialog is not shown:
//                                       it answers with this file
//   SHIPDESK_DEMO_MENU=<file>           the server menu text (UTF-8 XML)
//   SHIPDESK_DEMO_COMMANDS=1            each line on standard input runs a
//                                       command of the main frame: "quit"
//                                       (退出), "switch" (切换账号), "import"
//                                       (订单导入), "messages" (消息管理),
//                                       "lock" (锁定应用), "keepalive" (the
//                                       session timer's tick); with SHIPDESK_DEMO_EVENTS
//                                       each showing of the wait window
//                                       prints "wait-shown"
// With SHIPDESK_DEMO_EVENTS a second start's hand-over prints
// "raised login-dialog" or "raised main-frame".

class CFVGroupApp;
class CLoginDlg;
class QPushButton;

// Installs what the environment asks for; nothing when it asks for nothing.
void InstallDemoHooks(CFVGroupApp& app);

// Fills the login dialog's account and password and presses OK once it is
// enabled. Texts in UTF-8.
void SignIn(CLoginDlg& dialog, const char* user, const char* password);

// Presses the button once it is enabled (the login dialog's wait for its
// version answer), checking every 10 ms for at most 30 s.
void ClickWhenEnabled(QPushButton* button);
