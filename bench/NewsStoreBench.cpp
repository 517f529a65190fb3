// One reply of server messages, from its arrival to all of them stored,
// against the sqlite3 program inserting the same rows into the same table and
// trigger in one transaction (bench/run.py).
//
//   news_store_bench make FOLDER [COUNT]  writes FOLDER/reply.xml and
//                                         FOLDER/peer.sql (COUNT: 10000)
//   news_store_bench run FOLDER           prints "news-bench: start" when the
//                                         reply arrives, "news-bench: end" when
//                                         the last message is in the file, then
//                                         the longest the GUI thread did not
//                                         answer meanwhile
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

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

#include "NewsHandoff.h"
#include "NewsInterface.h"
#include "NewsModule.h"
#include "NewsStore.h"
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
  std::string sql =
      "drop table if exists dbMsgRecord;\n"
      "create table dbMsgRecord ( [id] varchar(128) PRIMARY KEY NOT NULL, user varchar(128), type integer, "
      "title varchar(128), content varchar(4069), remindType varchar(128), url varchar(1024), class varchar(256), "
      "occrueTime datetime, isRead integer);\n"
      "create trigger delete_Msg_Outmoded after insert on dbMsgRecord for each row when (select count(*) from "
      "dbMsgRecord) > 500 begin delete from dbMsgRecord where julianday(datetime('now','localtime'))-"
      "julianday(occrueTime)>7 and type>=10; delete from dbMsgRecord where julianday(datetime('now','localtime'))-"
      "julianday(occrueTime)>30; end;\n"
      "begin;\n";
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
  return 0;
}

class Owner : public platform::gui::MessageTarget {
 public:
  platform::gui::LRESULT WindowProc(unsigned, platform::gui::WPARAM, platform::gui::LPARAM) override { return 0; }
};

int Run(const std::filesystem::path& folder) {
  std::ifstream in(folder / "reply.xml", std::ios::binary);
  const std::string reply((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::filesystem::path db = folder / "ours.db";
  for (const char* suffix : {"", "-journal"}) std::filesystem::remove(db.string() + suffix);
  Owner owner;
  CNewsInterface* news = CNewsInterface::GetInstance();
  news->InitNewsInterface(db.c_str(), "demo", &owner);
  SetAddNewsHandler([news](int type, const char* title, const char* content, const char* reader, const char* url,
                           const char* classPath, const char* time) {
    return news->AddNews(type, title, content, reader, url, classPath, time);
  });
  // How long the GUI thread goes without handling a 5 ms tick.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });

  std::puts("news-bench: start");
  std::fflush(stdout);
  QElapsedTimer whole;
  whole.start();
  sinceTick.start();
  tick.start(5);
  // As in the client: the worker that received the reply reads its messages
  // and posts; the GUI thread hands them over, one reply in one batch.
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
  longestGap = std::max(longestGap, sinceTick.elapsed());
  std::printf("news-bench: end\n");
  std::printf("news-bench: %.3f s, longest the GUI thread did not answer: %lld ms\n", whole.elapsed() / 1000.0,
              static_cast<long long>(longestGap));
  std::fflush(stdout);
  SetAddNewsHandler({});
  delete CNewsInterface::GetInstance();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "make") return Make(argv[2], argc > 3 ? std::atoi(argv[3]) : 10000);
  if (mode != "run") return 2;
  QApplication app(argc, argv);
  return Run(argv[2]);
}
