// The message record dialog opened on a store of N messages, each of a class
// of its own (so the class tree has N branches), offscreen:
//   news_record_bench make DATABASE N   fills a fresh store (not timed)
//   news_record_bench open DATABASE     opens the dialog and prints
//     "news-record-bench: start" before and "news-record-bench: end" once the
//     dialog is on screen with its tree and every row of its list filled, then the longest
//     time the GUI thread did not answer a timer while the dialog was opened
//     and its list scrolled to the end.
// bench/run.py times 30,000 messages against 10,000.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "NewsBenchStore.h"
#include "NewsInterface.h"
#include "NewsManager.h"
#include "NewsModule.h"
#include "NewsStore.h"
#include "platform/gui/WindowMessage.h"

namespace {

class NoOwner : public platform::gui::MessageTarget {
 public:
  platform::gui::LRESULT WindowProc(unsigned, platform::gui::WPARAM, platform::gui::LPARAM) override { return 0; }
};

int Make(const char* path, int count) {
  return FillNewsStore(path, count, "bench", [](int i) { return "news/class" + std::to_string(i) + "/"; }) ? 0 : 1;
}

int Open(const char* path) {
  NoOwner owner;
  CNewsInterface* news = CNewsInterface::GetInstance();
  if (news->InitNewsInterface(path, "bench", &owner) != 1) return 1;
  news->HideNewsTip();
  CNewsRecordDlg& dialog = newsdesk::Store()->RecordManager().RecordDialog();

  // The longest gap between two turns of the event loop's timer.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  ticker.start(10);
  sinceTick.start();

  std::puts("news-record-bench: start");
  std::fflush(stdout);
  QTimer::singleShot(0, [&] { news->ShowRecord(); });
  QElapsedTimer limit;
  limit.start();
  const auto shown = [&] {
    const int rows = dialog.List()->rowCount();
    return dialog.isVisible() && dialog.Tree()->topLevelItemCount() == 1 &&
           dialog.Tree()->topLevelItem(0)->childCount() > 0 && rows > 0 && dialog.List()->item(rows - 1, 0);
  };
  while (!shown() && limit.elapsed() < 600000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::processEvents();
  const qint64 openedMs = limit.elapsed();
  std::puts("news-record-bench: end");
  std::fflush(stdout);
  const int rows = dialog.List()->rowCount();
  QScrollBar* scroll = dialog.List()->verticalScrollBar();
  scroll->setValue(scroll->maximum());
  QApplication::processEvents();
  const bool opened = shown();
  std::printf("news-record-bench: %d rows, %d classes, opened in %lld ms, GUI thread silent at most %lld ms\n",
              rows, dialog.Tree()->topLevelItem(0)->child(0)->childCount(), static_cast<long long>(openedMs),
              static_cast<long long>(longestGap));
  delete CNewsInterface::GetInstance();
  return opened ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3) {
    // The store's record manager owns widgets, even while the store is made;
    // nothing needs a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 4 && std::string(argv[1]) == "make") return Make(argv[2], std::atoi(argv[3]));
    if (std::string(argv[1]) == "open") return Open(argv[2]);
  }
  std::fprintf(stderr, "usage: %s make DATABASE N | open DATABASE\n", argv[0]);
  return 2;
}
