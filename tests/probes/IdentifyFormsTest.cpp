// The forms in which Linux hands out a disk's identity, each turned into the
// IDENTIFY block and read by the one parser.

#include <gtest/gtest.h>

#include <cstring>

#include "DiskIdentify.h"
#include "DiskTestSupport.h"

namespace {

using probes_test::DiskTexts;
using probes_test::TextsOf;

DiskTexts Parsed(const probes::IdentifyWords& words, int drive = 0) {
  CDiskInfo info = probes_test::WithoutDisks();
  info.ParseIdentify(words, drive);
  return TextsOf(info);
}

// Bytes as a drive sends them over the wire: each word little-endian, so the
// two characters of a text word arrive second one first.
TEST(IdentifyFormsTest, DeviceBytesAreLittleEndianWords) {
  std::array<std::uint8_t, 512> bytes{};
  std::memcpy(&bytes[20], "ABCDEFGHIJKLMNOPQRST", 20);        // serial words 10-19
  std::memcpy(&bytes[46], "101.A010", 8);                     // firmware words 23-26
  std::memcpy(&bytes[54], "EQUMH RADDSI K", 14);              // model words 27-33
  std::memset(&bytes[68], ' ', 26);                           // model padding
  bytes[0] = 0x40;                                            // fixed
  bytes[120] = 0x00, bytes[121] = 0x10;                       // word 60 = 0x1000 sectors
  EXPECT_EQ(Parsed(probes::IdentifyFromDeviceBytes(bytes)),
            (DiskTexts{"QEMU HARDDISK", "BADCFEHGJILKNMPORQTS", "01.10A01", "2097152", "0", "Fixed",
                       "Primary Controller", "Master drive"}));
}

// HDIO_GET_IDENTITY: host-order words, whose text fields the kernel has already
// laid out in reading order (what hdparm prints straight from the buffer).
TEST(IdentifyFormsTest, HdioTextFieldsAreInReadingOrder) {
  std::array<WORD, 256> hdio{};
  auto* bytes = reinterpret_cast<unsigned char*>(hdio.data());
  std::memcpy(bytes + 20, "    S3Z2NB0K123456A ", 20);
  std::memcpy(bytes + 46, "RVT04B6Q", 8);
  std::memcpy(bytes + 54, "Samsung SSD 860 EVO 500GB               ", 40);
  hdio[0] = 0x0040;
  hdio[21] = 0x0010;
  hdio[60] = 0xFFFF;
  hdio[61] = 0x0FFF;
  hdio[83] = 0x7400;
  hdio[100] = 0x6030;
  hdio[101] = 0x3A38;  // 976773168 sectors
  EXPECT_EQ(Parsed(probes::IdentifyFromHdio(hdio), 1),
            (DiskTexts{"Samsung SSD 860 EVO 500GB", "    S3Z2NB0K123456A", "RVT04B6Q", "500107862016", "8192",
                       "Fixed", "Primary Controller", "Slave drive"}));
}

// What sysfs reports, laid into the block such a disk would answer: texts cut to
// their fields' widths, fixed or removable, the size in 48-bit form.
TEST(IdentifyFormsTest, KernelReportFillsTheFieldsItBelongsTo) {
  const struct {
    const char* name;
    probes::KernelDiskReport report;
    DiskTexts texts;
  } cases[] = {
      {"NVMe disk",
       {"S4EWNX0R123456", "Samsung SSD 970 EVO Plus 500GB", "2B2QEXM7", 976773168, false},
       {"Samsung SSD 970 EVO Plus 500GB", "S4EWNX0R123456", "2B2QEXM7", "500107862016", "0", "Fixed",
        "Primary Controller", "Master drive"}},
      {"removable stick", {"0401A1B2", "", "", 1000, true},
       {"", "0401A1B2", "", "512000", "0", "Removable", "Primary Controller", "Master drive"}},
      {"texts longer than their fields",
       {"123456789012345678901234", std::string(50, 'M'), "FIRMWARE-LONG", 0, false},
       {std::string(40, 'M'), "12345678901234567890", "FIRMWARE", "0", "0", "Fixed", "Primary Controller",
        "Master drive"}},
      {"beyond 28-bit addressing", {"X", "", "", 0x123456789ABull, false},
       {"", "X", "", std::to_string(0x123456789ABull * 512), "0", "Fixed", "Primary Controller", "Master drive"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parsed(probes::IdentifyFromKernelReport(c.report)), c.texts) << c.name;
}

TEST(IdentifyFormsTest, KernelReportKeepsToTheWordsADriveUses) {
  probes::KernelDiskReport report{"S", std::string(50, 'M'), "F", 0x123456789ABull, false};
  const probes::IdentifyWords words = probes::IdentifyFromKernelReport(report);
  EXPECT_EQ(words[47], 0);       // nothing past the model field
  EXPECT_EQ(words[60], 0xFFFF);  // the 28-bit words hold their maximum,
  EXPECT_EQ(words[61], 0x0FFF);  // as a large drive reports them
}

TEST(IdentifyFormsTest, SerialFromVpdPage) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string page;
    std::string serial;
  } cases[] = {
      {"page 0x80", "\x00\x80\x00\x0A  ZA1B2C3D"s, "  ZA1B2C3D"},
      {"length shorter than the data", "\x00\x80\x00\x04WXYZ1234"s, "WXYZ"},
      {"length longer than the data", "\x00\x80\x01\x00" "ABC"s, "ABC"},
      {"other page", "\x00\x83\x00\x04WXYZ"s, ""},
      {"header only", "\x00\x80\x00\x00"s, ""},
      {"truncated header", "\x00\x80"s, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(probes::SerialFromVpdPage(c.page), c.serial) << c.name;
}

}  // namespace
