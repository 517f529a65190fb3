// The WMI-shaped query on a fixture of the firmware tables, and the processor id
// format.

#include <gtest/gtest.h>

#include "FakeMachine.h"
#include "WmiClasses.h"
#include "WmiQuery.h"

namespace {

using probes_test::FakeMachine;

struct BoardCase {
  const char* name;
  std::string file;  // the kernel's board_serial, line end included
  CString trimmed;
  CString untrimmed;
};

void PrintTo(const BoardCase& c, std::ostream* out) { *out << c.name; }

class BoardSerialTest : public testing::TestWithParam<BoardCase> {};

TEST_P(BoardSerialTest, ReadsTheFirmwareTable) {
  const BoardCase& c = GetParam();
  FakeMachine machine;
  machine.SetBoardSerialFile(c.file);
  EXPECT_EQ(GetWmiProperty("Win32_BaseBoard", "SerialNumber", machine.roots()), c.trimmed);
  EXPECT_EQ(GetWmiPropertyUntrimmed("Win32_BaseBoard", "SerialNumber", machine.roots()), c.untrimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardSerialTest,
    testing::Values(BoardCase{"Plain", "PF1ABCDE\n", "PF1ABCDE", "PF1ABCDE"},
                    BoardCase{"PaddedByTheFirmware", "  .ABC123.CN7016\t \n", ".ABC123.CN7016", "  .ABC123.CN7016\t "},
                    // The kernel shows a board record without a serial as an empty file: WMI's null.
                    BoardCase{"NullSerial", "\n", "NULL", "NULL"},
                    BoardCase{"EmptyWithoutLineEnd", "", "NULL", "NULL"},
                    BoardCase{"PlaceholderText", "Default string\n", "Default string", "Default string"},
                    // Firmware text is UTF-8; the system's texts are code page 936.
                    BoardCase{"ChineseText", "\xE5\xBA\x8F\xE5\x88\x97\n", "\xD0\xF2\xC1\xD0", "\xD0\xF2\xC1\xD0"}),
    [](const testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

TEST(WmiQueryTest, BoardSerialThatCannotBeReadIsEmpty) {
  FakeMachine withoutTables;
  EXPECT_EQ(GetWmiProperty("Win32_BaseBoard", "SerialNumber", withoutTables.roots()), "");

  FakeMachine unreadable;
  unreadable.MakeBoardSerialUnreadable();
  EXPECT_EQ(GetWmiProperty("Win32_BaseBoard", "SerialNumber", unreadable.roots()), "");
}

TEST(WmiQueryTest, NamesDoNotDependOnCase) {
  FakeMachine machine;
  machine.SetBoardSerialFile("SN42\n");
  EXPECT_EQ(GetWmiProperty("WIN32_baseboard", "serialnumber", machine.roots()), "SN42");
  EXPECT_EQ(GetWmiProperty("win32_processor", "ProcessorID", machine.roots()),
            GetWmiProperty("Win32_Processor", "processorid", machine.roots()));
}

TEST(WmiQueryTest, AnythingNotMappedIsEmpty) {
  FakeMachine machine;
  machine.SetBoardSerialFile("SN42\n");
  const struct {
    const char* className;
    const char* property;
  } cases[] = {{"Win32_BIOS", "SerialNumber"},       {"Win32_BaseBoard", "Manufacturer"},
               {"Win32_Processor", "Name"},          {"Win32_BaseBoard", "SerialNumberX"},
               {"", ""},                             {"Win32_BaseBoard WHERE 1=1", "SerialNumber"},
               {nullptr, "SerialNumber"},            {"Win32_BaseBoard", nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetWmiProperty(c.className, c.property, machine.roots()), "")
        << (c.className ? c.className : "(null)") << "." << (c.property ? c.property : "(null)");
  }
}

TEST(WmiQueryTest, ProcessorIdIsEdxThenEaxInUpperCaseHex) {
  EXPECT_EQ(probes::ProcessorIdText(0xBFEBFBFF, 0x000306C3), "BFEBFBFF000306C3");
  EXPECT_EQ(probes::ProcessorIdText(0x0, 0xA), "000000000000000A");
  EXPECT_EQ(probes::ProcessorIdText(0xFFFFFFFF, 0xFFFFFFFF), "FFFFFFFFFFFFFFFF");
}

}  // namespace
