// One reply of server messages in the client's message component
// (bench/run.py):
//
//   news_store_bench make FOLDER [COUNT]  writes FOLDER/reply.xml (COUNT
//                                         messages, 10000), FOLDER/peer.sql and
//                                         FOLDER/base.db, a store of COUNT
//                                         messages
//   news_store_bench run FOLDER           into an empty store: prints
//                                         "news-bench: start" when the reply
//                                         arrives, "news-bench: end" when the
//                                         last message is in the file, then the
//                                         longest the GUI thread did not answer
//                                         meanwhile (against the sqlite3 program
//                                         inserting the same rows into the same
//                                         table and trigger in one transaction)
//   news_store_bench flood FOLDER         the same into a copy of base.db, where
//                                         the pruning trigger makes every insert
//                                         scan the whole table; prints
//                                         "news-bench: worst GUI answer N ms"
//                                         once all is stored
//   news_store_bench idle FOLDER          a copy of base.db open, no reply: the
//                                         same line once standard input closes
//                                         (the idle client run beside a flood)
#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "NewsBenchStore.h"
#include "NewsHandoff.h"
#include "NewsInterface.h"
#include "NewsModule.h"
#include "NewsStore.h"
#include "NewsStoreSchema.h"
#include "platform/CodePage.h"
#include "platform/gui/WindowMessage.h"

namespace {

const char* const kTime = "2026-12-17 10:00:00";

// The message texts: a code page 936 title and content of everyday length.
std::string Title(int i) { return platform::Utf8ToAnsiText("运费调整公告 ") + std::to_string(i); }
std::string Content(int i) {
  return platform::Utf8ToAnsiText("下月起部分线路运费调整，点击查看详情。第 ") + std::to_string(i) + " / " +
         std::string(120, 'x');
}
std::string ClassPath(int i) { return platform::Utf8ToAnsiText("公告/价格/") + std::to_string(i % 50) + "/"; }

std::string SqlText(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

int Make(const std::filesystem::path& folder, int count) {
  std::filesystem::create_directories(folder);
  std::string reply = "<response><result>true</result><datas>";
  for (int i = 0; i < count; ++i)
    reply += "<data><type>1</type><title>" + Title(i) + "</title><class>" + ClassPath(i) + "</class><time>" + kTime +
             "</time><content>" + Content(i) + "</content><reader>dialog</reader><url></url></data>";
  reply += "</datas></response>";
  std::ofstream(folder / "reply.xml", std::ios::binary) << reply;
  // The same table and trigger as the store's, made fresh at each run.
  std::string sql = std::string("drop table if exists dbMsgRecord;\n") + newsdesk::kCreateMessageTable + ";\n" +
                    newsdesk::kCreatePruneTrigger + "\nbegin;\n";
  for (int i = 0; i < count; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "%032X", i);
    sql += "insert into dbMsgRecord (id, user, type, title, content, remindType, url, class, occrueTime, isRead) "
           "values (" +
           SqlText(id) + ", 'demo', 1, " + SqlText(Title(i)) + ", " + SqlText(Content(i)) + ", 'dialog', '', " +
           SqlText(ClassPath(i)) + ", " + SqlText(kTime) + ", 0);\n";
  }
  sql += "commit;\n.print done\n";
  std::ofstream(folder / "peer.sql", std::ios::binary) << sql;
  const std::filesystem::path base = folder / "base.db";
  std::filesystem::remove(base);
  return FillNewsStore(base.string(), count, "demo", [](int i) { return ClassPath(i); }) ? 0 : 1;
}

class Owner : public platform::gui::MessageTarget {
 public:
  platform::gui::LRESULT WindowProc(unsigned, platform::gui::WPARAM, platform::gui::LPARAM) override { return 0; }
};

// How long the GUI thread goes without handling a 5 ms tick: the longest
// the window would take to answer the user.
class GuiProbe {
 public:
  GuiProbe() {
    QObject::connect(&m_tick, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_since.restart()); });
    m_since.start();
    m_tick.start(5);
  }
  qint64 Longest() const { return std::max(m_longest, m_since.elapsed()); }

 private:
  QElapsedTimer m_since;
  qint64 m_longest = 0;
  QTimer m_tick;
};

// A fresh copy of the folder's base store, or an empty store.
std::filesystem::path StoreFile(const std::filesystem::path& folder, const char* name, bool fromBase) {
  const std::filesystem::path db = folder / name;
  for (const char* suffix : {"", "-journal"}) std::filesystem::remove(db.string() + suffix);
  if (fromBase) std::filesystem::copy_file(folder / "base.db", db);
  return db;
}

CNewsInterface* OpenNews(const std::filesystem::path& db, Owner& owner) {
  CNewsInterface* news = CNewsInterface::GetInstance();
  news->InitNewsInterface(db.c_str(), "demo", &owner);
  news->HideNewsTip();
  SetAddNewsHandler([news](int type, const char* title, const char* content, const char* reader, const char* url,
                           const char* classPath, const char* time) {
    return news->AddNews(type, title, content, reader, url, classPath, time);
  });
  // The windows' first paint and the start's own work are no answer to the
  // user's input: they are done before the probe begins.
  QElapsedTimer settling;
  settling.start();
  while (settling.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return news;
}

void CloseNews() {
  SetAddNewsHandler({});
  delete CNewsInterface::GetInstance();
}

// As in the client: the worker that received the reply reads its messages
// and posts; the GUI thread hands them over, one reply in one batch; then
// the store writes them. Returns once the last one is in the file.
void StoreReply(const std::string& reply, CNewsInterface* news) {
  bool handedOver = false;
  QObject context;
  std::function<void()> handOver = [&] {
    handedOver = HandOverKeptNewsSlice([news] { news->BeginNewsBatch(); }, [news] { news->EndNewsBatch(); },
                                       std::chrono::milliseconds(20));
    if (!handedOver) QTimer::singleShot(0, &context, handOver);
  };
  std::thread worker([&] {
    KeepReplyForNews(reply);
    QMetaObject::invokeMethod(&context, [&] { handOver(); });
  });
  while (!handedOver) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  while (newsdesk::Store()->PendingWrites() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::string ReadReply(const std::filesystem::path& folder) {
  std::ifstream in(folder / "reply.xml", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Run(const std::filesystem::path& folder) {
  const std::string reply = ReadReply(folder);
  Owner owner;
  CNewsInterface* news = OpenNews(StoreFile(folder, "ours.db", false), owner);
  std::puts("news-bench: start");
  std::fflush(stdout);
  QElapsedTimer whole;
  whole.start();
  GuiProbe probe;
  StoreReply(reply, news);
  std::printf("news-bench: end\n");
  std::printf("news-bench: %.3f s, longest the GUI thread did not answer: %lld ms\n", whole.elapsed() / 1000.0,
              static_cast<long long>(probe.Longest()));
  std::fflush(stdout);
  CloseNews();
  return 0;
}

void PrintWorst(const GuiProbe& probe) {
  std::printf("news-bench: worst GUI answer %lld ms\n", static_cast<long long>(probe.Longest()));
  std::fflush(stdout);
}

int Flood(const std::filesystem::path& folder) {
  const std::string reply = ReadReply(folder);
  Owner owner;
  CNewsInterface* news = OpenNews(StoreFile(folder, "flood.db", true), owner);
  GuiProbe probe;
  StoreReply(reply, news);
  PrintWorst(probe);
  CloseNews();
  return 0;
}

int Idle(const std::filesystem::path& folder) {
  Owner owner;
  OpenNews(StoreFile(folder, "idle.db", true), owner);
  GuiProbe probe;
  // Until bench/run.py closes standard input: the flood beside it has ended.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  bool closed = false;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    closed = ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
    if (closed) input.setEnabled(false);
  });
  while (!closed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  PrintWorst(probe);
  CloseNews();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  // The message component owns widgets; nothing needs a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (mode == "make") return Make(argv[2], argc > 3 ? std::atoi(argv[3]) : 10000);
  if (mode == "run") return Run(argv[2]);
  if (mode == "flood") return Flood(argv[2]);
  if (mode == "idle") return Idle(argv[2]);
  return 2;
}
