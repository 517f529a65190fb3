// Replies built to break the client, sent by the simulator: deep nesting that
// would overflow TinyXML's recursive parser must read as a malformed reply.
#include <algorithm>

#include "OptionCtrl.h"
#include "ShellTestSupport.h"
#include "TestLoginDlg.h"

namespace {

using shelltest::Ansi;
using shelltest::kLoginPath;
using shelltest::kLoginTypesPath;
using shelltest::kPermissionPath;

constexpr char kGeneric[] = "服务端响应错误，请与蕨谷软件支持部门联系。";

// About 120 KB: 40,000 open elements inside a well-formed start.
std::string Nested(const std::string& root, const char* element = "<a>") {
  std::string text = "<" + root + "><result>true</result><sid>S</sid>";
  for (int i = 0; i < 40000; ++i) text += element;
  return text + "</" + root + ">";
}

class HostileReplyTest : public shelltest::SimulatedServicesTest {};

TEST_F(HostileReplyTest, DeeplyNestedLoginReplyIsAMalformedReply) {
  shelltest::TestLoginDlg dialog;
  dialog.m_strUser = "demo";
  dialog.m_strPassword = "demo1234";
  ASSERT_TRUE(sim->Script(kLoginPath, "reply", Nested("response")));
  EXPECT_EQ(dialog.AccountVerify(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi(kGeneric));
  EXPECT_EQ(dialog.m_strSessionId, "") << "nothing of the refused reply is read";
  const auto lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ER " + Ansi("协议包有异常，缺少 response 节点")), lines.end());
}

TEST_F(HostileReplyTest, DeeplyNestedLoginTypesListNoTypes) {
  COptionDataTestAccess::SetLoginTypeUrl((sim->BaseUrl() + kLoginTypesPath).c_str());
  ASSERT_TRUE(sim->Script(kLoginTypesPath, "reply", Nested("types", "<type title=\"t\" name=\"n\">")));
  shelltest::TestLoginDlg dialog;
  dialog.LoadLoginTypes();
  EXPECT_EQ(dialog.m_comboLoginType.count(), 0);
  EXPECT_TRUE(dialog.m_vecLoginTypes.empty());
}

TEST_F(HostileReplyTest, DeeplyNestedPermissionReplyIsARefusal) {
  std::string reply = "<reply><flag>1</flag><code>";
  for (int i = 0; i < 40000; ++i) reply += "<c>";
  ASSERT_TRUE(sim->Script(kPermissionPath, "reply", reply + "</code></reply>"));
  shelltest::TestLoginDlg dialog;
  dialog.m_strUser = "demo";
  dialog.CollectHardwareInfo();
  EXPECT_EQ(dialog.CheckUserPermission(), FALSE);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
