// The reply parser on real TinyXML: what it reads, what it logs (level 1,
// code page 936) and what it hands to the settings and the message component.
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "NewsHandoff.h"
#include "OptionCtrl.h"
#include "ShellTestSupport.h"
#include "XmlTask.h"

namespace {

using shelltest::Ansi;

class XmlTaskTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    OptionTestingResetProcessState();
  }
  // The log lines, each as "ER " + the UTF-8 text converted to code page 936.
  static std::vector<std::string> Errors(std::initializer_list<const char*> utf8Texts) {
    std::vector<std::string> lines;
    for (const char* text : utf8Texts) lines.push_back("ER " + Ansi(text));
    return lines;
  }
};

constexpr char kNoResponse[] = "协议包有异常，缺少 response 节点";
constexpr char kNoResult[] = "协议包有异常，缺少 return 结点";
constexpr char kNoCode[] = "协议包有异常，缺少 code 节点";
constexpr char kNoSid[] = "协议包有异常，缺少 sessionid 节点";
constexpr char kNoRemark[] = "协议包有异常，缺少 remark 节点";
constexpr char kNoDatas[] = "协议包有异常，缺少 datas 节点";
constexpr char kNoData[] = "协议包有异常，缺少data 节点";
constexpr char kEmptyData[] = "协议包有异常，data 缺少数据！";
constexpr char kNoSetting[] = "协议包有异常，缺少 setting 节点";

// The parts every complete reply below shares.
constexpr char kHead[] = "<result>true</result><code>0</code><sid>S</sid><remark>R</remark>";
constexpr char kTail[] = "<setting/>";

struct ReplyCase {
  const char* label;
  std::string xml;
  std::string result, sid, remark, userName;
  std::vector<std::pair<std::string, std::string>> items;
  std::vector<std::string> log;
};

TEST_F(XmlTaskTest, ModeZeroReadsTextsItemsAndComplaints) {
  const std::string full = std::string(kHead);
  const std::vector<ReplyCase> cases = {
      {"empty text", "", "", "", "", "", {}, Errors({kNoResponse})},
      {"no XML", "server busy", "", "", "", "", {}, Errors({kNoResponse})},
      {"other root", "<reply><result>true</result></reply>", "", "", "", "", {}, Errors({kNoResponse})},
      {"only result", "<response><result>true</result></response>", "true", "", "", "", {},
       Errors({kNoCode, kNoSid, kNoRemark, kNoDatas, kNoSetting})},
      {"empty sid with and without end tag", "<response><result>true</result><code>0</code><sid/><remark></remark><datas><data><a>1</a></data></datas>" +
           std::string(kTail) + "</response>",
       "true", "", "", "", {{"a", "1"}}, {}},
      {"empty sid with an end tag", "<response>" + full.substr(0, 35) + "<sid></sid>" + full.substr(47) +
           "<datas><data><a/></data></datas>" + kTail + "</response>",
       "true", "", "R", "", {{"a", ""}}, {}},
      {"remark whose first child is an element",
       "<response><result>true</result><code>0</code><sid>S</sid><remark><b>x</b>text</remark><datas><data><a/></data></datas>" +
           std::string(kTail) + "</response>",
       "true", "S", "", "", {{"a", ""}}, {}},
      {"CDATA counts as text, a comment does not",
       "<response><result><![CDATA[true]]></result><code>0</code><sid><!--c-->S</sid><remark>R</remark><datas><data><a>1</a></data></datas>" +
           std::string(kTail) + "</response>",
       "true", "", "R", "", {{"a", "1"}}, {}},
      {"first of two sids; user name",
       "<response>" + full + "<sid>second</sid><user><name>N</name><name>M</name></user><datas><data><customerId>C1</customerId></data><data><customerId>C2</customerId></data></datas>" +
           kTail + "</response>",
       "true", "S", "R", "N", {{"customerId", "C1"}, {"customerId", "C2"}}, {}},
      {"elements before the first data are skipped, later ones of any name count",
       "<response>" + full + "<datas><other><x>0</x></other><data><a>1</a></data><more><b>2</b></more></datas>" + kTail +
           "</response>",
       "true", "S", "R", "", {{"a", "1"}, {"b", "2"}}, {}},
      {"data with text only", "<response>" + full + "<datas><data>just text</data></datas>" + kTail + "</response>", "true",
       "S", "R", "", {}, Errors({kEmptyData})},
      {"datas without data", "<response>" + full + "<datas><item/></datas>" + kTail + "</response>", "true", "S", "R", "",
       {}, Errors({kNoData})},
      {"cut off reply keeps what was built", "<response>" + full + "<datas><data><a>1</a></data></da", "true", "S", "R", "",
       {{"a", "1"}}, Errors({kNoSetting})},
      {"code-page bytes pass unchanged", "<response><result>" + Ansi("成功") + "</result></response>", Ansi("成功"), "", "",
       "", {}, Errors({kNoCode, kNoSid, kNoRemark, kNoDatas, kNoSetting})},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(folder.path() / "app.log");
    logger->Reopen();
    CXmlTask task(c.xml, 0);
    EXPECT_EQ(task.GetResult(), c.result);
    EXPECT_EQ(task.GetSessionId(), c.sid);
    EXPECT_EQ(task.GetRemark(), c.remark);
    EXPECT_EQ(task.GetUserName(), c.userName);
    // Each name answers with its first item's value.
    for (auto item = c.items.rbegin(); item != c.items.rend(); ++item) {
      const auto first = std::find_if(c.items.begin(), c.items.end(), [&](const auto& i) { return i.first == item->first; });
      EXPECT_EQ(task.GetValue(item->first), first->second) << item->first;
    }
    EXPECT_EQ(LogLines(), c.log);
  }
}

TEST_F(XmlTaskTest, GetValueMatchesWholeNamesCaseSensitively) {
  CXmlTask task("<response><datas><data><customerId>C7</customerId></data></datas></response>", 0);
  EXPECT_EQ(task.GetValue("customerId"), "C7");
  EXPECT_EQ(task.GetValue("customer"), "");
  EXPECT_EQ(task.GetValue("customerid"), "");
  EXPECT_EQ(task.GetValue("customerIdX"), "");
}

TEST_F(XmlTaskTest, ServiceAddressesGoToTheSettingsAndEmptyOnesKeepTheOld) {
  COptionCtrl().SetServerUrlInfo("label", "http://first", "http://query", "http://menu", "http://pdf", "http://import",
                                 "http://session");
  CXmlTask onlyQuery("<response><setting><ServerUrlInfo><QueryLink>http://new-query</QueryLink><FirstLink></FirstLink>"
                     "</ServerUrlInfo></setting></response>",
                     0);
  const COptionData& data = COptionCtrl::GetOptionData();
  EXPECT_EQ(data.GetQueryLink(), "http://new-query");
  EXPECT_EQ(data.GetFirstLink(), "http://first");
  EXPECT_EQ(data.GetSessionMsgUrl(), "http://session");

  CXmlTask all("<response><setting><ServerUrlInfo><FirstLabel>L</FirstLabel><FirstLink>a</FirstLink><QueryLink>b"
               "</QueryLink><GetMenuUrl>c</GetMenuUrl><MailLabelPdfUrl>d</MailLabelPdfUrl><MailImportUrl>e"
               "</MailImportUrl><SessionMsgUrl>f</SessionMsgUrl></ServerUrlInfo></setting></response>",
               0);
  EXPECT_EQ(data.GetFirstLabel(), "L");
  EXPECT_EQ(data.GetFirstLink(), "a");
  EXPECT_EQ(data.GetQueryLink(), "b");
  EXPECT_EQ(data.GetMenuUrl(), "c");
  EXPECT_EQ(data.GetMailLabelPdfUrl(), "d");
  EXPECT_EQ(data.GetMailImportUrl(), "e");
  EXPECT_EQ(data.GetSessionMsgUrl(), "f");

  CXmlTask none("<response><result>false</result></response>", 0);
  EXPECT_EQ(data.GetFirstLink(), "a") << "a reply without setting changes nothing";
}

TEST_F(XmlTaskTest, UpgradeTextsAreReadWithoutComplaint) {
  CXmlTask with("<response><result>x</result><code/><sid/><remark/><datas><data><a/></data></datas><setting/>"
                "<upgrade><url>http://u</url><type>2</type></upgrade></response>",
                0);
  EXPECT_EQ(with.GetUpgradeUrl(), "http://u");
  EXPECT_EQ(with.GetUpgradeType(), "2");
  EXPECT_TRUE(LogLines().empty());
  CXmlTask without("<response/>", 0);
  EXPECT_EQ(without.GetUpgradeUrl(), "");
}

struct News {
  int type;
  std::string title, content, remindType, url, classPath, time;
};

TEST_F(XmlTaskTest, ModeOneHandsEveryMessageOverAndModeTwoOnlyWalks) {
  std::vector<News> received;
  SetAddNewsHandler([&](int type, const char* title, const char* content, const char* remindType, const char* url,
                        const char* classPath, const char* time) {
    received.push_back({type, title, content, remindType, url, classPath, time});
    return 1;
  });
  const std::string reply =
      "<response><result>true</result><code/><sid/><remark/><datas>"
      "<data><type>3x</type><title>T</title><class>a/b</class><time>t</time><content>C</content><reader>R</reader>"
      "<url>U</url></data>"
      "<data><title>T2</title><class/><time/><content/><reader/></data></datas><setting/></response>";
  CXmlTask messages(reply, 1);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].type, 3);
  EXPECT_EQ(received[0].title, "T");
  EXPECT_EQ(received[0].content, "C");
  EXPECT_EQ(received[0].remindType, "R");
  EXPECT_EQ(received[0].url, "U");
  EXPECT_EQ(received[0].classPath, "a/b");
  EXPECT_EQ(received[0].time, "t");
  EXPECT_EQ(received[1].type, 11) << "missing type keeps the default";
  EXPECT_EQ(received[1].url, "");
  EXPECT_EQ(LogLines(), Errors({"协议包有异常，缺少type 节点！", "协议包有异常，缺少url 节点！"}));
  EXPECT_EQ(messages.GetValue("title"), "") << "messages are not stored";

  received.clear();
  const std::size_t linesBefore = LogLines().size();
  CXmlTask walked(reply, 2);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(LogLines().size(), linesBefore) << "mode 2 only walks";
  EXPECT_EQ(walked.GetValue("type"), "");
  SetAddNewsHandler({});
}

TEST_F(XmlTaskTest, ReadingLoginAndKeepAliveRepliesForMessagesSaysNothingAboutWhatIsNoMessage) {
  std::vector<std::string> titles;
  SetAddNewsHandler([&](int, const char* title, const char*, const char*, const char*, const char*, const char*) {
    titles.push_back(title);
    return 1;
  });
  const std::string message =
      "<data><type>1</type><title>T</title><class>a/</class><time>t</time><content>C</content><reader>dialog</reader>"
      "<url></url></data>";
  const struct {
    const char* label;
    std::string xml;
    std::size_t messages;
  } replies[] = {
      {"login: customerId data, a message, settings, upgrade",
       "<response><result>true</result><code>0</code><sid>S</sid><remark></remark><user><name>N</name></user><datas>"
       "<data><customerId>C</customerId></data>" +
           message + "</datas><setting><ServerUrlInfo/></setting><upgrade/></response>",
       1},
      {"keep-alive with a message", "<response><result>true</result><datas>" + message + "</datas></response>", 1},
      {"keep-alive without", "<response><result>true</result></response>", 0},
      {"keep-alive that is no XML", "busy", 0},
      {"datas without data", "<response><datas/></response>", 0},
  };
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.label);
    titles.clear();
    CXmlTask task(reply.xml, 1);
    EXPECT_EQ(titles.size(), reply.messages);
    EXPECT_EQ(LogLines(), std::vector<std::string>{});
  }
  // What a message itself lacks is still said.
  CXmlTask lacking("<response><datas><data><title>T</title><class>a/</class><time>t</time><content>C</content>"
                   "<reader>dialog</reader></data></datas></response>",
                   1);
  EXPECT_EQ(LogLines(), Errors({"协议包有异常，缺少type 节点！", "协议包有异常，缺少url 节点！"}));
  SetAddNewsHandler({});
}

TEST_F(XmlTaskTest, KeptRepliesAreReadOnTheKeepersThreadAndHandedOverInSlicesOneBatchEach) {
  const auto reply = [](const std::string& prefix, int count) {
    std::string datas;
    for (int i = 0; i < count; ++i)
      datas += "<data><type>1</type><title>" + prefix + std::to_string(i) +
               "</title><class>a/</class><time>t</time><content>c</content><reader>dialog</reader><url/></data>";
    return "<response><result>true</result><datas><data><customerId>C</customerId></data>" + datas +
           "</datas></response>";
  };
  // Kept by a worker, as the keep-alive does.
  std::thread keeper([&] {
    KeepReplyForNews(reply("a", 200));
    KeepReplyForNews("<response><result>true</result></response>");  // no message: nothing kept
    KeepReplyForNews(reply("b", 3));
  });
  keeper.join();
  std::vector<std::string> events;
  SetAddNewsHandler([&](int, const char* title, const char*, const char*, const char*, const char*, const char*) {
    events.push_back(title);
    return 1;
  });
  const auto begin = [&] { events.push_back("begin"); };
  const auto end = [&] { events.push_back("end"); };
  int calls = 1;
  while (!HandOverKeptNewsSlice(begin, end, std::chrono::milliseconds(0))) ++calls;
  EXPECT_GT(calls, 1) << "a large reply takes several slices";
  std::vector<std::string> expected{"begin"};
  for (int i = 0; i < 200; ++i) expected.push_back("a" + std::to_string(i));
  expected.insert(expected.end(), {"end", "begin", "b0", "b1", "b2", "end"});
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(LogLines().empty()) << "the customerId data is no message";

  // At exit a reply half handed over closes its batch; the rest goes.
  events.clear();
  KeepReplyForNews(reply("c", 200));
  EXPECT_FALSE(HandOverKeptNewsSlice(begin, end, std::chrono::milliseconds(0)));
  DropKeptNews(end);
  EXPECT_TRUE(HandOverKeptNewsSlice(begin, end, std::chrono::milliseconds(0)));
  ASSERT_EQ(events.size(), 66u);
  EXPECT_EQ(events.back(), "end");
  EXPECT_EQ(LogLines(), Errors({"程序退出，未交给消息模块的服务器消息：136 条"}));
  SetAddNewsHandler({});
}

// Replies the GUI thread has not taken yet are held up to a number of bytes:
// a burst beyond it loses its oldest replies, each named in the log, and a
// reply larger than the whole bound is not held at all; what stays comes
// over whole and in order.
TEST_F(XmlTaskTest, ABurstBeyondTheHandOversBoundDropsTheOldestRepliesWithALineEach) {
  const auto reply = [](const std::string& prefix, int count) {
    std::string datas;
    for (int i = 0; i < count; ++i)
      datas += "<data><type>1</type><title>" + prefix + std::to_string(i) + "</title><class>a/</class><time>t</time>"
               "<content>" + std::string(1000, 'c') + "</content><reader>dialog</reader><url/></data>";
    return "<response><result>true</result><datas>" + datas + "</datas></response>";
  };
  // Room for about two and a half replies of ten messages.
  const std::size_t before = SetKeptNewsByteLimit(26000);
  std::thread keeper([&] {
    for (const char* prefix : {"a", "b", "c", "d"}) KeepReplyForNews(reply(prefix, 10));
    KeepReplyForNews(reply("huge", 30));
  });
  keeper.join();
  EXPECT_EQ(LogLines(), Errors({"待交消息模块的服务器消息过多，已丢弃较早的：10 条",
                                "待交消息模块的服务器消息过多，已丢弃较早的：10 条",
                                "服务器消息过大，未保存，已丢弃：30 条"}));
  const std::vector<std::vector<NEWS_MESSAGE>> kept = TakeRepliesForNews();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].size(), 10u);
  EXPECT_EQ(kept[0].front().title, "c0");
  EXPECT_EQ(kept[1].back().title, "d9");
  // Taken: the room is free again.
  KeepReplyForNews(reply("e", 10));
  KeepReplyForNews(reply("f", 10));
  EXPECT_EQ(TakeRepliesForNews().size(), 2u);
  EXPECT_EQ(LogLines().size(), 3u);
  SetKeptNewsByteLimit(before);
}

TEST_F(XmlTaskTest, WithoutLoggerNothingFails) {
  g_pAppLogger = nullptr;
  CXmlTask task("", 0);
  EXPECT_EQ(task.GetResult(), "");
}

}  // namespace
