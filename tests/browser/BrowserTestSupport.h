#pragma once
// A stand-in for the main frame and a fixture with real browser tabs: pages
// served by a loopback server, the settings pointing the home page at it,
// the document template and manager the program registers.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTabWidget>
#include <QWebEnginePage>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildFrame.h"
#include "DocTemplate.h"
#include "FVGroupDoc.h"
#include "FVGroupView.h"
#include "OptionTesting.h"
#include "PumpEvents.h"
#include "TabHost.h"
#include "WorkFolder.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/QtText.h"
#include "simhttp/Server.h"

namespace browser_testing {

// Long enough for a page load under the sanitizers.
inline constexpr int kPageWaitMs = 20000;

// Runs the event loop until `done` holds or kPageWaitMs have passed.
template <typename Done>
bool WaitUntil(Done done) {
  return testing_support::PumpUntil(done, kPageWaitMs);
}

using testing_support::PumpFor;

inline std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

// What the main frame does for the tabs: shows each tab's frame with its
// title as the label, and answers a new-window request with a new tab.
class TestMainFrame : public QTabWidget, public platform::gui::MessageTarget, public CTabHost {
 public:
  explicit TestMainFrame(CDocManager* docManager) : m_docManager(docManager) {
    setElideMode(Qt::ElideRight);
    resize(1024, 700);
    show();
  }

  void AddTabFrame(CChildFrame* frame) override {
    setCurrentIndex(addTab(frame, frame->windowTitle()));
    connect(frame, &QWidget::windowTitleChanged, this, [this, frame](const QString& title) {
      const int index = indexOf(frame);
      if (index >= 0) setTabText(index, title);
    });
  }
  void SetPaneProgress(int nIndex, long nCurr) override { progress.emplace_back(nIndex, nCurr); }

  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam, platform::gui::LPARAM) override {
    if (message != WM_NEW_BROWSER_WINDOW) return 0;
    ++newWindowRequests;
    m_docManager->OnFileNew();
    if (CFVGroupView* view = ActiveView()) *reinterpret_cast<QWebEnginePage**>(wParam) = view->GetApplication();
    return 0;
  }

  CFVGroupView* ViewAt(int index) const {
    auto* frame = dynamic_cast<CChildFrame*>(widget(index));
    return frame ? dynamic_cast<CFVGroupView*>(frame->GetActiveView()) : nullptr;
  }
  CFVGroupView* ActiveView() const { return ViewAt(currentIndex()); }
  std::string LabelAt(int index) const { return platform::gui::QStringToAnsi(tabText(index)); }

  std::vector<std::pair<int, long>> progress;
  int newWindowRequests = 0;

 private:
  CDocManager* m_docManager;
};

// A page of the test portal: its HTML as UTF-8.
struct Page {
  std::string path;
  std::string html;
};

class BrowserTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionTestingResetProcessState();
    g_nOpenDocuments = 0;
    g_bFirstView = 1;
    for (const Page& page : Pages()) m_server.Route("*", page.path, simhttp::Reply::Html(page.html));
    ASSERT_TRUE(m_server.Start());
    SetHome(m_server.BaseUrl() + "/home", "S123");

    auto docTemplate = std::make_unique<CMultiDocTemplate>(
        130, [] { return new CFVGroupDoc; }, [] { return CFVGroupView::Create(); });
    m_docManager.AddDocTemplate(std::move(docTemplate));
    m_frame = std::make_unique<TestMainFrame>(&m_docManager);
    platform::gui::AfxSetMainWnd(m_frame.get());
    platform::gui::SetMessageBoxHandler([this](const platform::gui::MessageBoxRequest& request) {
      boxes.push_back(request);
      return boxAnswer;
    });
  }

  void TearDown() override {
    platform::gui::SetMessageBoxHandler({});
    platform::gui::AfxSetMainWnd(nullptr);
    m_frame.reset();  // the tabs go with the frame; the template drops the last document
  }

  static void SetHome(const std::string& firstLink, const std::string& sessionId) {
    COptionCtrl options;
    options.SetServerUrlInfo("", firstLink.c_str(), "", "", "", "", "");
    options.SetUserInfo("tester", sessionId.c_str(), "", "");
  }

  static std::vector<Page> Pages();

  std::string Url(const std::string& path) const { return m_server.BaseUrl() + path; }

  size_t Requests(const std::string& target) const {
    size_t count = 0;
    for (const simhttp::Request& request : m_server.Requests()) count += request.target == target;
    return count;
  }
  bool WaitForRequest(const std::string& target, size_t count = 1) {
    return WaitUntil([&] { return Requests(target) >= count; });
  }

  // A tab as the new-file command opens it.
  CFVGroupView* NewTab() {
    m_docManager.OnFileNew();
    return m_frame->ActiveView();
  }
  // Runs `action` and waits until the tab's page has completed a document.
  template <typename Action>
  static bool LoadsAfter(CFVGroupView* view, Action action) {
    QSignalSpy finished(view->GetApplication(), &QWebEnginePage::loadFinished);
    action();
    return WaitUntil([&] { return finished.count() > 0; });
  }
  static bool Load(CFVGroupView* view, const std::string& url) {
    return LoadsAfter(view, [&] { view->Navigate2(url); });
  }
  // For a tab whose page has never completed a document yet.
  static bool WaitFirstLoad(CFVGroupView* view) {
    return WaitUntil([view] { return view->GetHtmlDocument2() && view->GetReadyState() == READYSTATE_COMPLETE; });
  }
  // The first tab, once its home page has loaded.
  CFVGroupView* HomeTab() {
    CFVGroupView* view = NewTab();
    return view && WaitFirstLoad(view) ? view : nullptr;
  }
  // Waits until the tab shows its page: the pixel at `point` of the view has
  // the page's colour there. Input before the first frame is dropped by the
  // engine.
  static bool WaitPainted(CFVGroupView* view, QPoint point, QColor color, QImage* shot = nullptr) {
    QWidget* window = view->window();
    return WaitUntil([&] {
      const QImage image = window->grab().toImage();
      if (shot) *shot = image;
      return image.pixelColor(view->mapTo(window, point)) == color;
    });
  }
  // Runs script in the page (not a user action).
  static void RunScript(CFVGroupView* view, const char* script) {
    view->GetApplication()->runJavaScript(QString::fromUtf8(script));
  }

  testing_support::WorkFolder m_work;
  simhttp::Server m_server;
  CDocManager m_docManager;
  std::unique_ptr<TestMainFrame> m_frame;
  std::vector<platform::gui::MessageBoxRequest> boxes;
  int boxAnswer = platform::gui::IDOK;
};

}  // namespace browser_testing
