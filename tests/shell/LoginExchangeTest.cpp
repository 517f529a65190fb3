// The login POST and the hardware-identity requests against the simulator
// program: what goes over the wire, field by field, and what the user sees.
#include <algorithm>
#include <map>

#include "OptionCtrl.h"
#include "ShellTestSupport.h"
#include "SystemInfo.h"
#include "TestLoginDlg.h"

namespace {

using shelltest::Ansi;
using shelltest::Md5Hex;
using shelltest::kLoginPath;
using shelltest::kPermissionPath;
using shelltest::kUpdatePath;
using simtest::SimulatorProcess;

constexpr char kNoReply[] = "服务器未响应，请检查网络连接是否正常！";
constexpr char kGeneric[] = "服务端响应错误，请与蕨谷软件支持部门联系。";

std::string EncodedDigest(const std::string& password) {
  const std::string base64 =
      QCryptographicHash::hash(QByteArray::fromStdString(password), QCryptographicHash::Md5).toBase64().toStdString();
  std::string encoded;
  for (const char c : base64) {
    encoded += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
  }
  return encoded;
}

class LoginExchangeTest : public shelltest::SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    dialog = std::make_unique<shelltest::TestLoginDlg>();
    dialog->m_strUser = "demo";
    dialog->m_strPassword = "demo1234";
  }
  void TearDown() override {
    dialog.reset();
    SimulatedServicesTest::TearDown();
  }

  std::vector<std::pair<std::string, std::string>> SentFields(std::size_t index = 0) {
    const auto requests = sim->Requests();
    if (index >= requests.size()) return {};
    return SimulatorProcess::SplitForm(requests[index].body);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::unique_ptr<shelltest::TestLoginDlg> dialog;
};

TEST_F(LoginExchangeTest, LoginRequestCarriesTheSevenFieldsInOrder) {
  ASSERT_EQ(dialog->AccountVerify(), 1);
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kLoginPath);

  char os[128] = "";
  GetOSDisplayString(os);
  char browser[128] = "Internet Explorer ";
  GetIEVersion(browser);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"user", "demo"}, {"pass", Md5Hex("demo1234")}, {"act", "login"}, {"type", "xml"},
      {"mac", "001a2b3c4d5e"}, {"os", os}, {"browser", browser}};
  EXPECT_EQ(SentFields(), expected);
  EXPECT_EQ(requests[0].body, "user=demo&pass=" + Md5Hex("demo1234") + "&act=login&type=xml&mac=001a2b3c4d5e&os=" +
                                  os + "&browser=" + browser)
      << "values go unencoded, exactly as built";
}

TEST_F(LoginExchangeTest, DigestFormAndLoginTypeFollowTheClientType) {
  const struct {
    int clientType;
    const char* selectedTitle;  // nullptr: no login types listed
    bool encoded;
    const char* logintype;      // nullptr: no such field
  } cases[] = {
      {1, "Branch", true, "wd"},  {1, "Normal", false, "normal"}, {1, nullptr, false, ""},
      {2, nullptr, true, nullptr}, {3, "Normal", true, "normal"},  {0, "Branch", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "client type " << c.clientType << " title " << (c.selectedTitle ? c.selectedTitle : "-"));
    sim->ClearRequests();
    shelltest::TestLoginDlg typed;
    typed.m_strUser = "demo";
    typed.m_strPassword = "demo1234";
    typed.clientType = c.clientType;
    if (c.selectedTitle) {
      typed.AddLoginType("Normal", "normal");
      typed.AddLoginType("Branch", "wd");
      typed.m_comboLoginType.setCurrentText(c.selectedTitle);
    }
    EXPECT_EQ(typed.AccountVerify(), 1) << "the simulator takes both digest forms";
    auto fields = SentFields();
    ASSERT_FALSE(fields.empty());
    if (c.logintype) {
      EXPECT_EQ(fields.front(), std::make_pair(std::string("logintype"), std::string(c.logintype)));
      fields.erase(fields.begin());
    }
    ASSERT_GE(fields.size(), 2u);
    EXPECT_EQ(fields[0].first, "user");
    EXPECT_EQ(fields[1].first, "pass");
    if (c.encoded) {
      EXPECT_EQ(fields[1].second, EncodedDigest("demo1234"));
      EXPECT_TRUE(fields[1].second.ends_with("%3D%3D"));
    } else {
      EXPECT_EQ(fields[1].second, Md5Hex("demo1234"));
    }
    if (c.clientType == 1 || c.clientType == 3) {
      EXPECT_EQ(COptionCtrl::GetOptionData().GetLoginTypeName(), c.logintype) << "the chosen type is saved";
    }
  }
}

TEST_F(LoginExchangeTest, SuccessKeepsSessionAndAccountAndTakesTheAddresses) {
  ASSERT_EQ(dialog->AccountVerify(), 1);
  EXPECT_EQ(dialog->m_strSessionId.size(), 32u);
  EXPECT_EQ(dialog->m_strAccountId, "C10001");
  EXPECT_EQ(COptionCtrl::GetOptionData().GetFirstLink(), sim->BaseUrl() + "/portal/home");
  EXPECT_EQ(COptionCtrl::GetOptionData().GetFirstLabel(), Ansi("首页")) << "the reply arrives as UTF-8, kept as code page 936";
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(LogText().find("demo1234"), std::string::npos) << "the password is never logged";
}

TEST_F(LoginExchangeTest, FailuresShowTheRemarkOrTheGenericText) {
  const struct {
    const char* label;
    const char* script;  // nullptr: the simulator's own service
    const char* password;
    std::string message;
  } cases[] = {
      {"wrong password: the service's remark", nullptr, "wrong", Ansi("账号或密码错误")},
      {"failure without remark", "<response><result>false</result><remark/></response>", "demo1234", Ansi(kGeneric)},
      {"result differing in case", "<response><result>True</result><sid>S</sid></response>", "demo1234", Ansi(kGeneric)},
      {"no markup end", "<response><result>true</result", "demo1234", Ansi(kGeneric)},
      {"not XML", "Service Unavailable", "demo1234", Ansi(kGeneric)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim->Reset();
    if (c.script) {
      ASSERT_TRUE(sim->Script(kLoginPath, "reply", c.script));
    }
    boxes.clear();
    dialog->m_strPassword = c.password;
    dialog->m_strSessionId.clear();
    EXPECT_EQ(dialog->AccountVerify(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(boxes[0].caption, Ansi("蕨谷寄件助手"));
    EXPECT_EQ(boxes[0].type, platform::gui::MB_OK | platform::gui::MB_ICONEXCLAMATION);
    EXPECT_EQ(dialog->m_strSessionId, "");
  }
}

TEST_F(LoginExchangeTest, NoReplyShowsTheNetworkMessageAndSavesNothing) {
  for (const auto& [mode, extra] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
           {"status", {{"status", "502"}}}, {"silent", {}}}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(sim->Script(kLoginPath, mode, "", extra));
    boxes.clear();
    dialog->clientType = 1;
    COptionCtrl().SetLoginTypeName("before");
    EXPECT_EQ(dialog->AccountVerify(), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi(kNoReply)});
    EXPECT_EQ(COptionCtrl::GetOptionData().GetLoginTypeName(), "before");
  }
  // Nobody listening at all.
  const auto file = folder.path() / "closed.ini";
  testing_support::WriteFileBytes(file, "[Provisioning]\r\nOrderServer=127.0.0.1:1\r\n");
  ::setenv("SHIPDESK_PROVISIONING", file.c_str(), 1);
  OptionTestingResetProcessState();
  boxes.clear();
  EXPECT_EQ(dialog->AccountVerify(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Ansi(kNoReply)});
}

TEST_F(LoginExchangeTest, ReplyIsCutToItsMarkupAndLoggedAsData) {
  const struct {
    std::string reply;
    int result;
    std::string logged;
  } cases[] = {
      {"junk before <response><result>true</result><sid>S1</sid><remark>%s%n</remark></response> and after", 1,
       "<response><result>true</result><sid>***</sid><remark>%s%n</remark></response>"},
      {"no markup at all", 0, ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(sim->Script(kLoginPath, "reply", c.reply));
    EXPECT_EQ(dialog->AccountVerify(), c.result) << c.reply;
  }
  EXPECT_EQ(dialog->m_strSessionId, "S1");
  EXPECT_EQ(dialog->m_strAccountId, "") << "success without customerId still counts";
  const auto lines = LogLines();
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("ST AccounVerifying return:" + cases[0].logged)) << "format characters from the server stay text";
  EXPECT_TRUE(has("ST AccounVerifying return:"));
}

TEST_F(LoginExchangeTest, PermissionIsRefusedUntilTheIdentityIsUploaded) {
  dialog->CollectHardwareInfo();
  EXPECT_EQ(dialog->CheckUserPermission(), FALSE);
  EXPECT_EQ(dialog->UploadMachprint(), TRUE);
  EXPECT_EQ(dialog->CheckUserPermission(), TRUE);

  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, kPermissionPath);
  EXPECT_EQ(requests[1].target, kUpdatePath);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"type", "xml"},
      {"userId", "demo"},
      {"mac", dialog->m_strMacHex},
      {"cpuId", dialog->m_strCpuIdHex},
      {"mainboardId", dialog->m_strMainboardHex},
      {"diskSn", dialog->m_strDiskSnHex}};
  EXPECT_EQ(SentFields(0), expected);
  EXPECT_EQ(SentFields(1), expected);
  EXPECT_FALSE(dialog->m_strMacHex.empty());
  EXPECT_TRUE(boxes.empty()) << "nothing is shown in any case";
}

TEST_F(LoginExchangeTest, UnreadableOrMissingPermissionRepliesAreRefusals) {
  const struct {
    const char* mode;
    const char* body;
    std::map<std::string, std::string> extra;
  } cases[] = {
      {"reply", "<reply><flag>maybe</flag></reply>", {}},
      {"reply", "granted", {}},
      {"status", "", {{"status", "500"}}},
      {"cutoff", "<reply><flag>1</fl", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(sim->Script(kPermissionPath, c.mode, c.body, c.extra));
    EXPECT_EQ(dialog->CheckUserPermission(), FALSE);
  }
  ASSERT_TRUE(sim->Script(kPermissionPath, "reply", "<reply><flag>1</flag></reply>"));
  EXPECT_EQ(dialog->CheckUserPermission(), TRUE);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
