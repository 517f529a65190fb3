#include "DemoRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "FVGroupApp.h"
#include "FVGroupView.h"
#include "LoginDlg.h"
#include "MainFrame.h"
#include "PrintResultSeam.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"

namespace {

constexpr int kPollMs = 50;
// The page is loaded before the engine has painted it.
constexpr int kPaintSettleMs = 1500;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Event(const std::string& text) {
  if (Env("SHIPDESK_DEMO_EVENTS").empty()) return;
  std::printf("shipdesk-demo: %s\n", text.c_str());
  std::fflush(stdout);
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void SaveShot(QWidget* window, const char* name) {
  const std::string folder = Env("SHIPDESK_DEMO_SHOTS");
  if (folder.empty() || !window) return;
  QDir().mkpath(QString::fromStdString(folder));
  window->grab().save(QString::fromStdString(folder + "/" + name));
}

// Runs `then` once, in the event loop's next turn after the window's next
// paint; asks for that paint, so an already painted window paints again.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* window, std::function<void()> then) : QObject(window), m_then(std::move(then)) {
    window->installEventFilter(this);
    window->update();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_then) QTimer::singleShot(0, std::exchange(m_then, {}));
    return false;
  }

 private:
  std::function<void()> m_then;
};

void AfterNextPaint(QWidget* window, std::function<void()> then) { new PaintWatch(window, std::move(then)); }

void QuitIfAsked(CMainFrame* frame) {
  if (!Env("SHIPDESK_DEMO_QUIT").empty() && frame) frame->OnCommand(ID_APP_QUIT);
}

// The portal's label page, beside its home page.
constexpr char kLabelPagePath[] = "/portal/print";
// Longer than a label takes; a run without a printer answer still ends.
constexpr int kLabelWaitMs = 120000;

// Opens the portal's label page in a tab, does there what its 打印 button for
// `order` does, and once the page has been told the result (print_complete)
// reports it, saves print.png and quits as asked.
class LabelPageDemo : public QObject {
 public:
  LabelPageDemo(CFVGroupApp& app, std::string order)
      : QObject(QCoreApplication::instance()), m_app(app), m_order(std::move(order)) {
    CMainFrame* frame = app.GetMainFrame();
    m_homeView = frame->GetActiveView();
    const QUrl page = QUrl(QString::fromStdString(CFVGroupView::GetHomeUrl())).resolved(QUrl(kLabelPagePath));
    m_previousCaller = SetPageFunctionCaller(
        [this](CFVGroupView* view, const char* function, const CStringArray& args) { OnPageCall(view, function, args); });
    frame->OpenUrlInTab(page.toString().toStdString(), platform::Utf8ToAnsiText("面单打印"), "", FALSE);
    m_poll.setInterval(kPollMs);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { PressPrintWhenLoaded(); });
    m_poll.start();
    QTimer::singleShot(kLabelWaitMs, this, [this] { Finish("label-not-printed"); });
  }

 private:
  void PressPrintWhenLoaded() {
    CMainFrame* frame = m_app.GetMainFrame();
    CFVGroupView* view = frame ? frame->GetActiveView() : nullptr;
    if (!view || view == m_homeView || !view->GetHtmlDocument2() || view->GetReadyState() != READYSTATE_COMPLETE) {
      return;
    }
    m_poll.stop();
    // What the order's 打印 button runs.
    QTimer::singleShot(kPaintSettleMs / 3, this, [this, view = QPointer<CFVGroupView>(view)] {
      if (view) view->InvokeScript("printOrder", {m_order});
      Event("label-asked " + m_order);
    });
  }

  void OnPageCall(CFVGroupView* view, const char* function, const CStringArray& args) {
    if (m_previousCaller) {
      m_previousCaller(view, function, args);
    } else if (view) {
      view->InvokeScript(function, args);
    }
    if (std::string(function) != "print_complete" || args.size() < 2 || args[0] != m_order) return;
    // Saved once the page has painted its row's result.
    QTimer::singleShot(kPaintSettleMs, this,
                       [this, result = platform::AnsiToUtf8Text(args[1])] { Finish("label-printed " + result); });
  }

  void Finish(const std::string& event) {
    if (m_finished) return;
    m_finished = true;
    SetPageFunctionCaller(std::move(m_previousCaller));
    Event(event);
    CMainFrame* frame = m_app.GetMainFrame();
    SaveShot(frame, "print.png");
    QuitIfAsked(frame);
  }

  CFVGroupApp& m_app;
  const std::string m_order;
  CFVGroupView* m_homeView = nullptr;
  PageFunctionCaller m_previousCaller;
  QTimer m_poll;
  bool m_finished = false;
};

void PrintFromLabelPage(CFVGroupApp& app, const std::string& order) { new LabelPageDemo(app, order); }

// Waits for the first tab's home page, then reports, saves and quits as asked.
// Once the tab exists its page is watched, so the report comes in the event
// loop's next turn after the load ends (as a program connected to the page
// itself sees it), not at the next poll.
class HomePageWatch : public QObject {
 public:
  explicit HomePageWatch(CFVGroupApp& app) : QObject(QCoreApplication::instance()), m_app(app) {
    m_poll.setInterval(kPollMs);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
    m_loaded.setSingleShot(true);
    m_loaded.setInterval(0);
    QObject::connect(&m_loaded, &QTimer::timeout, this, [this] { Check(); });
    m_poll.start();
  }

 private:
  CFVGroupView* ActiveView() const {
    CMainFrame* frame = m_app.GetMainFrame();
    return frame ? frame->GetActiveView() : nullptr;
  }

  void Poll() {
    if (Check() || m_watching) return;
    CFVGroupView* view = ActiveView();
    if (!view) return;
    // The engine's types stay out of this program's link (the web module
    // brings them), so the tab's browser widget is found by class name and
    // its signal named, not taken by address.
    for (QWidget* child : view->findChildren<QWidget*>()) {
      if (child->inherits("QWebEngineView")) {
        m_watching = QObject::connect(child, SIGNAL(loadFinished(bool)), &m_loaded, SLOT(start()));
        break;
      }
    }
    if (m_watching) m_poll.stop();
  }

  bool Check() {
    CFVGroupView* view = ActiveView();
    if (m_done || !view || !view->GetHtmlDocument2() || view->GetReadyState() != READYSTATE_COMPLETE) return m_done;
    m_done = true;
    m_poll.stop();
    Event("home-loaded rss-kib=" + std::to_string(ResidentKiB()));
    QTimer::singleShot(kPaintSettleMs, [&app = m_app] {
      CMainFrame* shown = app.GetMainFrame();
      SaveShot(shown, "main.png");
      if (const std::string order = Env("SHIPDESK_DEMO_PRINT"); !order.empty() && shown) {
        PrintFromLabelPage(app, order);
      } else {
        QuitIfAsked(shown);
      }
    });
    return true;
  }

  CFVGroupApp& m_app;
  QTimer m_poll;
  QTimer m_loaded;  // started by the page's load end
  bool m_watching = false;
  bool m_done = false;
};

void WatchHomePage(CFVGroupApp& app) { new HomePageWatch(app); }  // goes with the application

// The login dialog's buttons wait for its version answer.
constexpr int kEnabledWaitTries = 3000;
constexpr int kEnabledPollMs = 10;

void ClickWithin(QPushButton* button, int triesLeft) {
  if (button->isEnabled()) {
    button->click();
  } else if (triesLeft > 0) {
    QTimer::singleShot(kEnabledPollMs, button, [button, triesLeft] { ClickWithin(button, triesLeft - 1); });
  }
}

}  // namespace

void ClickWhenEnabled(QPushButton* button) { ClickWithin(button, kEnabledWaitTries); }

void SignIn(CLoginDlg& dialog, const char* user, const char* password) {
  if (auto* account = platform::gui::GetDlgItemAs<QLineEdit>(&dialog, IDC_EDIT_ACCOUNT)) {
    account->setText(QString::fromUtf8(user));
  }
  dialog.m_editPassword.setText(QString::fromUtf8(password));
  if (auto* ok = platform::gui::GetDlgItemAs<QPushButton>(&dialog, 1)) ClickWhenEnabled(ok);
}

namespace {

// Boxes answered without a window, so a run without anyone at the screen
// never waits on one.
void AnswerBoxesInto(const std::string& file) {
  platform::gui::SetMessageBoxHandler([file](const platform::gui::MessageBoxRequest& request) {
    std::ofstream(file, std::ios::app) << platform::AnsiToUtf8Text(request.text) << "\n";
    const unsigned buttons = request.type & 0x0F;
    return buttons == platform::gui::MB_YESNO || buttons == platform::gui::MB_YESNOCANCEL ? platform::gui::IDYES
                                                                                          : platform::gui::IDOK;
  });
}

// Frame commands read from standard input, a line each.
class CommandReader : public QObject {
 public:
  explicit CommandReader(CFVGroupApp& app)
      : QObject(QCoreApplication::instance()), m_app(app), m_notifier(STDIN_FILENO, QSocketNotifier::Read, this) {
    QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  }

 private:
  void OnReadable() {
    char chunk[256];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      m_notifier.setEnabled(false);
      return;
    }
    m_pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
      const std::string line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      Run(line);
    }
  }
  void Run(const std::string& line) {
    CMainFrame* frame = m_app.GetMainFrame();
    if (!frame) return;
    if (line == "quit") {
      frame->OnCommand(ID_APP_QUIT);
      Event("quit-taken");  // from here a new start waits for this one's end
    }
    if (line == "switch") frame->OnCommand(ID_SWITCH_ACCOUNT);
    if (line == "import") frame->OnCommand(ID_ORDER_IMPORT);
    if (line == "messages") frame->OnCommand(ID_MESSAGE_MANAGER);
    if (line == "lock") frame->OnCommand(ID_APP_LOCK);
    if (line == "keepalive") platform::gui::SendMessage(frame, platform::gui::WM_TIMER, TIMER_SESSION_REFRESH);
  }

  CFVGroupApp& m_app;
  QSocketNotifier m_notifier;
  std::string m_pending;
};

}  // namespace

void InstallDemoHooks(CFVGroupApp& app) {
  if (const std::string boxes = Env("SHIPDESK_DEMO_BOXES"); !boxes.empty()) AnswerBoxesInto(boxes);
  if (const std::string menu = Env("SHIPDESK_DEMO_MENU"); !menu.empty()) {
    std::ifstream file(menu, std::ios::binary);
    app.m_strMenuXml.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (const std::string sheet = Env("SHIPDESK_DEMO_SHEET"); !sheet.empty()) {
    platform::gui::SetOpenFileHandler([sheet](const platform::gui::OpenFileRequest&) { return sheet; });
  }
  if (!Env("SHIPDESK_DEMO_COMMANDS").empty()) {
    new CommandReader(app);  // goes with the application
    app.SetWaitShownHook([](const CString&) { Event("wait-shown"); });
  }
  if (!Env("SHIPDESK_DEMO_EVENTS").empty()) {
    app.SetInstanceShownHook([&app](QWidget* window) {
      Event(window == app.GetMainFrame() ? "raised main-frame" : "raised login-dialog");
    });
  }
  const std::string account = Env("SHIPDESK_DEMO_SIGNIN");
  const bool watching = !Env("SHIPDESK_DEMO_SHOTS").empty() || !Env("SHIPDESK_DEMO_EVENTS").empty() ||
                        !Env("SHIPDESK_DEMO_QUIT").empty() || !Env("SHIPDESK_DEMO_PRINT").empty();
  if (account.empty() && !watching) return;
  app.SetLoginDialogHook([account](CLoginDlg& dialog) {
    // Shown means painted: what the user sees, not only a window asked for.
    const bool quit = Env("SHIPDESK_DEMO_QUIT") == "login-shown";
    AfterNextPaint(&dialog, [quit] {
      Event("login-shown");
      // Start-up is measured to this line; nothing after it is wanted.
      if (quit) std::_Exit(0);
    });
    if (quit) return;
    QObject::connect(&dialog, &QDialog::accepted, [] { Event("login-ok"); });
    // Let the dialog paint before it is saved and answered.
    QTimer::singleShot(kPaintSettleMs / 3, &dialog, [&dialog, account] {
      SaveShot(&dialog, "login.png");
      const size_t colon = account.find(':');
      if (colon != std::string::npos) {
        SignIn(dialog, account.substr(0, colon).c_str(), account.substr(colon + 1).c_str());
      }
    });
  });
  if (watching) WatchHomePage(app);
}
