#include "OptionCtrl.h"
#include "OptionTestFixture.h"
#include "Provisioning.h"

namespace {

using testing_support::WriteFileBytes;

using ProvisioningTest = OptionTest;

TEST_F(ProvisioningTest, TheFileNamesTheServiceHostsAndTheToken) {
  WriteFileBytes("deploy.ini",
                 "[Provisioning]\r\nAuthServer=auth.example:11372\r\n"
                 "ValidationToken=AbCdEfGh12345678\r\nExtra=value\r\n"
                 "UpdateKey=9Q7o0Nq2mKjCXVQ1t7Q1hGgRrJrQf1XyF5d0x0yR0kA=\r\n");
  ::setenv("SHIPDESK_PROVISIONING", (folder.path() / "deploy.ini").c_str(), 1);
  OptionTestingResetProcessState();

  const CProvisioning& deployment = CProvisioning::Get();
  EXPECT_EQ(deployment.SourceFile(), (folder.path() / "deploy.ini").string());
  EXPECT_EQ(deployment.Value("Extra", "none"), "value");
  EXPECT_EQ(deployment.Value("Missing", "none"), "none");
  EXPECT_EQ(deployment.UpdateKey(), "9Q7o0Nq2mKjCXVQ1t7Q1hGgRrJrQf1XyF5d0x0yR0kA=");
  EXPECT_EQ(Data().GetUserPermissionUrl(), "http://auth.example:11372/Auth/UI5/additionApp/macverify.action");
  EXPECT_EQ(Data().GetAccountLoginUrl(), "http://127.0.0.1:10235/cus_order/l_in_khd_cust.php")
      << "a key the file lacks keeps its default";
  EXPECT_EQ(Data().GetUpdateClientUrl().substr(Data().GetUpdateClientUrl().size() - 16), "AbCdEfGh12345678");
}

TEST_F(ProvisioningTest, AMissingFileGivesTheLoopbackDefaults) {
  ::setenv("SHIPDESK_PROVISIONING", (folder.path() / "absent.ini").c_str(), 1);
  OptionTestingResetProcessState();
  EXPECT_EQ(CProvisioning::Get().SourceFile(), "");
  EXPECT_EQ(CProvisioning::Get().AuthServer(), "127.0.0.1:11372");
  EXPECT_EQ(CProvisioning::Get().OrderServer(), "127.0.0.1:10235");
  EXPECT_EQ(CProvisioning::Get().ValidationToken().size(), 16u);
  EXPECT_EQ(CProvisioning::Get().UpdateKey(), "") << "no key is built in: without the file no update starts";
}

}  // namespace
