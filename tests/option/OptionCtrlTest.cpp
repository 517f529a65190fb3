#include "OptionCtrl.h"
#include "OptionTestFixture.h"
#include "platform/FileAttributes.h"
#include "platform/Registry.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

constexpr char kFile[] = "FvOption.cfg";

using OptionCtrlTest = OptionTest;

TEST_F(OptionCtrlTest, FirstStartCreatesTheFileWithTheCurrentValues) {
  COptionCtrl ctrl;
  ctrl.LoadOptionFile();
  EXPECT_EQ(ReadFileBytes(kFile),
            "[ServerUrlInfo]\r\n"
            "FvHomeUrl\r\n"
            "[OptionData]\r\n"
            "MiniSizeAtExit=0\r\n"
            "Optimize=0\r\n"
            "OrderFileServer\r\n"
            "PDFServiceIP=127.0.0.1\r\n"
            "PDFServicePort=9090\r\n"
            "MinuteToOff=0\r\n"
            "[RunTimeInfo]\r\n"
            "LoginTypeName\r\n");
  EXPECT_EQ(platform::GetFileAttributes(kFile), platform::kAttributeHidden);
  EXPECT_TRUE(Data().IsFirstRun());
  EXPECT_FALSE(std::filesystem::exists("Product.ini"));
}

TEST_F(OptionCtrlTest, LoadReadsEveryStoredKey) {
  WriteFileBytes(kFile,
                 "[ServerUrlInfo]\r\nFvHomeUrl=http://portal/home\r\n"
                 "[OptionData]\r\nFirstRun=1\r\nMiniSizeAtExit=1\r\nLargeIcons=1\r\nMinuteToOff=70000\r\n"
                 "LocalVersion=1.0.2.3\r\nOptimize=1\r\nPDFServiceIP=10.1.2.3\r\nPDFServicePort=8081\r\n"
                 "OrderFileServer=files:80\r\n"
                 "[RunTimeInfo]\r\nUserName=\xC0\xEE\xCB\xC4\r\nPrinterName=PDF\r\nLoginTypeName=B\r\n");
  COptionCtrl ctrl;
  ctrl.LoadOptionFile();
  EXPECT_FALSE(Data().IsFirstRun()) << "any non-empty FirstRun ends the first run";
  EXPECT_EQ(Data().GetFvHomeUrl(), "http://portal/home");
  EXPECT_TRUE(Data().IsMiniSizeAtExit());
  EXPECT_TRUE(Data().IsLargeIcons());
  EXPECT_EQ(Data().GetMinuteToOff(), 4464) << "70000 keeps its low 16 bits";
  EXPECT_EQ(Data().GetLocalVersion(), "1.0.2.3");
  EXPECT_TRUE(Data().IsOptimize());
  EXPECT_EQ(Data().GetPDFServiceIP(), "10.1.2.3");
  EXPECT_EQ(Data().GetPDFServicePort(), 8081);
  EXPECT_EQ(Data().GetOrderFileServer(), "files:80");
  EXPECT_EQ(Data().GetUserNameA(), "\xC0\xEE\xCB\xC4");
  EXPECT_EQ(Data().GetPrinter(), "PDF");
  EXPECT_EQ(Data().GetLoginTypeName(), "B");
}

TEST_F(OptionCtrlTest, PortValuesThatDoNotFitKeepThePort) {
  for (const char* stored : {"PDFServicePort=0\r\n", "", "PDFServicePort=65536\r\n", "PDFServicePort=x\r\n"}) {
    OptionTestingResetProcessState();
    WriteFileBytes(kFile, std::string("[OptionData]\r\nPDFServiceIP=\r\n") + stored);
    COptionCtrl ctrl;
    ctrl.LoadOptionFile();
    EXPECT_EQ(Data().GetPDFServicePort(), 9090) << stored;
    EXPECT_EQ(Data().GetPDFServiceIP(), "127.0.0.1") << "an empty address keeps the default";
  }
}

TEST_F(OptionCtrlTest, SaveStoresTheEightOptionValuesOnly) {
  WriteFileBytes(kFile, "[RunTimeInfo]\r\nUserName=li\r\n");
  COptionCtrl ctrl;
  ctrl.LoadOptionFile();
  ctrl.SetOptionInfo(15, TRUE, 0x0A000001, "files", "7070");
  ctrl.SaveOptionToFile();
  EXPECT_EQ(ReadFileBytes(kFile),
            "[RunTimeInfo]\r\nUserName=li\r\nLoginTypeName\r\n"
            "[ServerUrlInfo]\r\nFvHomeUrl\r\n"
            "[OptionData]\r\nMiniSizeAtExit=0\r\nOptimize=1\r\nOrderFileServer=files\r\n"
            "PDFServiceIP=10.0.0.1\r\nPDFServicePort=7070\r\nMinuteToOff=15\r\n");
}

TEST_F(OptionCtrlTest, SingleKeyOperationsSaveAtOnce) {
  COptionCtrl ctrl;
  ctrl.LoadOptionFile();
  ctrl.SetUserInfo("\xC0\xEE", "sid", "dept", "acct");
  ctrl.SetPrinterInfo("PDF");
  ctrl.SetLoginTypeName("\xC6\xD5\xCD\xA8");
  ctrl.EnableLargeIcons(TRUE);
  const std::string file = ReadFileBytes(kFile);
  EXPECT_NE(file.find("[RunTimeInfo]\r\nLoginTypeName=\xC6\xD5\xCD\xA8\r\nUserName=\xC0\xEE\r\nPrinterName=PDF\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("LargeIcons=1\r\n"), std::string::npos);
  EXPECT_EQ(file.find("sid"), std::string::npos) << "session data stays in memory";
}

TEST_F(OptionCtrlTest, MiniSizeAtExitAlsoEndsTheFirstRun) {
  COptionCtrl ctrl;
  ctrl.LoadOptionFile();
  ctrl.EnableMiniSizeAtExit(TRUE);
  EXPECT_TRUE(Data().IsMiniSizeAtExit());
  EXPECT_FALSE(Data().IsFirstRun());
  const std::string file = ReadFileBytes(kFile);
  EXPECT_NE(file.find("MiniSizeAtExit=1\r\n"), std::string::npos);
  EXPECT_NE(file.find("MinuteToOff=0\r\nFirstRun=0\r\n[RunTimeInfo]"), std::string::npos) << file;
}

TEST_F(OptionCtrlTest, AProcessThatNeverLoadedKeepsEveryStoredKey) {
  const std::string stored =
      "[ServerUrlInfo]\r\nFvHomeUrl=http://portal\r\n"
      "[OptionData]\r\nMinuteToOff=5\r\nOrderFileServer=files\r\n"
      "[RunTimeInfo]\r\nUserName=li\r\n";
  WriteFileBytes(kFile, stored);
  COptionCtrl ctrl;
  ctrl.SetNotFirstRun();
  EXPECT_EQ(ReadFileBytes(kFile),
            "[ServerUrlInfo]\r\nFvHomeUrl=http://portal\r\n"
            "[OptionData]\r\nMinuteToOff=5\r\nOrderFileServer=files\r\nFirstRun=0\r\n"
            "[RunTimeInfo]\r\nUserName=li\r\n");
}

TEST_F(OptionCtrlTest, ModifyOptionDoesNothing) {
  COptionCtrl ctrl;
  EXPECT_EQ(ctrl.ModifyOption(nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists(kFile));
}

class AutoRunTest : public OptionTest {
 protected:
  void SetUp() override {
    OptionTest::SetUp();
    ctrl.SetPathInfo((folder.path() / "Shipdesk").c_str());
  }
  std::filesystem::path Entry() const { return folder.path() / "config/autostart/Shipdesk.desktop"; }

  COptionCtrl ctrl;
};

TEST_F(AutoRunTest, EnableAndDisable) {
  EXPECT_FALSE(ctrl.IsAutoRun());
  ctrl.EnableAutoRun(TRUE);
  EXPECT_TRUE(ctrl.IsAutoRun());
  EXPECT_TRUE(std::filesystem::exists(Entry()));
  platform::RegistryKey key;
  ASSERT_EQ(key.Open(platform::RegistryHive::LocalMachine,
                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", platform::RegistryAccess::Read),
            platform::kRegSuccess);
  platform::RegistryValue value;
  ASSERT_EQ(key.Query("Shipdesk", &value), platform::kRegSuccess);
  EXPECT_EQ(value.text, ".\\Shipdesk");

  ctrl.EnableAutoRun(FALSE);
  EXPECT_FALSE(ctrl.IsAutoRun());
  EXPECT_FALSE(std::filesystem::exists(Entry()));
  ctrl.EnableAutoRun(FALSE);  // nothing to delete
  EXPECT_FALSE(ctrl.IsAutoRun());
}

TEST_F(AutoRunTest, WithoutRightsNothingChanges) {
  WriteFileBytes("not-a-folder", "");
  platform::SetHiveFile(platform::RegistryHive::LocalMachine, "not-a-folder/hklm.ini");
  ctrl.EnableAutoRun(TRUE);
  EXPECT_FALSE(ctrl.IsAutoRun());
  EXPECT_FALSE(std::filesystem::exists(Entry()));
}

}  // namespace
