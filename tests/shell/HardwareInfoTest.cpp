// The enciphered hardware identity: one RC4 keystream through the four values,
// hex text ending at the first zero byte.
#include "IdentityOnTheWire.h"
#include "ShellTestSupport.h"
#include "TestLoginDlg.h"

namespace {

using shelltest::ExpectedHex;
using shelltest::Keystream;

class HardwareInfoTest : public shelltest::SimulatedServicesTest {
 protected:
  std::vector<unsigned char> stream = Keystream(shelltest::kRc4Key, 1024);
};

TEST_F(HardwareInfoTest, OneKeystreamRunsThroughTheFourValuesInOrder) {
  shelltest::TestLoginDlg dialog;
  dialog.CollectHardwareInfo();
  const std::string mac = dialog.macText, cpu = dialog.processorId, board = dialog.boardSerial, disk = dialog.diskSerial;
  EXPECT_EQ(dialog.m_strMacHex, ExpectedHex(mac, stream, 0));
  EXPECT_EQ(dialog.m_strCpuIdHex, ExpectedHex(cpu, stream, mac.size()));
  EXPECT_EQ(dialog.m_strMainboardHex, ExpectedHex(board, stream, mac.size() + cpu.size()));
  EXPECT_EQ(dialog.m_strDiskSnHex, ExpectedHex(disk, stream, mac.size() + cpu.size() + board.size()));
  EXPECT_NE(dialog.m_strCpuIdHex, ExpectedHex(cpu, stream, 0)) << "a fresh keystream would give other digits";
  EXPECT_EQ(dialog.m_strMacHex.size(), 2 * mac.size());
}

TEST_F(HardwareInfoTest, HexStopsAtTheFirstZeroByteWhileTheKeystreamRunsOn) {
  shelltest::TestLoginDlg dialog;
  // The sixth plain byte equals the keystream's sixth byte, so it enciphers to zero.
  ASSERT_NE(stream[5], 0) << "pick another key for this test";
  dialog.macText = "00-1a" + std::string(1, static_cast<char>(stream[5])) + "2b-3c-4d-5e";
  dialog.CollectHardwareInfo();
  EXPECT_EQ(dialog.m_strMacHex.size(), 10u);
  EXPECT_EQ(dialog.m_strCpuIdHex, ExpectedHex(std::string(dialog.processorId), stream, dialog.macText.size()));
}

TEST_F(HardwareInfoTest, EmptyValuesAddNothingToTheKeystream) {
  shelltest::TestLoginDlg dialog;
  dialog.processorId.clear();
  dialog.boardSerial.clear();
  dialog.CollectHardwareInfo();
  EXPECT_EQ(dialog.m_strCpuIdHex, "");
  EXPECT_EQ(dialog.m_strMainboardHex, "");
  EXPECT_EQ(dialog.m_strDiskSnHex, ExpectedHex(std::string(dialog.diskSerial), stream, dialog.macText.size()));
}

TEST_F(HardwareInfoTest, OverlongValuesAreCutToTheirBuffers) {
  shelltest::TestLoginDlg dialog;
  dialog.processorId = std::string(300, 'P');
  dialog.CollectHardwareInfo();
  const std::size_t macLength = dialog.macText.size();
  // 127 plain bytes fit the buffer; 63 enciphered bytes fill its 126 digits.
  EXPECT_EQ(dialog.m_strCpuIdHex, ExpectedHex(std::string(63, 'P'), stream, macLength));
  EXPECT_EQ(dialog.m_strMainboardHex, ExpectedHex(std::string(dialog.boardSerial), stream, macLength + 127));
}

TEST_F(HardwareInfoTest, WithoutTheKeyNothingIsSentInClearAndTheLogSaysWhy) {
  WriteProvisioning("", shelltest::kClientKey);
  shelltest::TestLoginDlg dialog;
  dialog.CollectHardwareInfo();
  EXPECT_EQ(dialog.m_strMacHex, "");
  EXPECT_EQ(dialog.m_strDiskSnHex, "");
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("ER ")) << lines[0];
}

}  // namespace
