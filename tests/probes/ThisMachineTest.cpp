// The probes on this machine's own processor, firmware tables and disks: they
// read what the machine offers and never fail on what it lacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "DiskInfo.h"
#include "WmiQuery.h"

namespace {

// The first processor's entry of /proc/cpuinfo, key by key.
std::map<std::string, std::string> FirstCpuInfo() {
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line) && !line.empty()) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(" \t") + 1);
    fields[key] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  return fields;
}

// The kernel's reading of the same CPUID leaf checks the id independently: the
// signature in EAX gives family, model and stepping, EDX the feature flags.
TEST(ThisMachineTest, ProcessorIdAgreesWithTheKernel) {
  const std::map<std::string, std::string> cpu = FirstCpuInfo();
  if (!cpu.contains("cpu family")) GTEST_SKIP() << "no x86 processor description";
  const CString id = GetWmiProperty("Win32_Processor", "ProcessorID");
  ASSERT_EQ(id.size(), 16u);
  ASSERT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;

  const unsigned long edx = std::stoul(id.substr(0, 8), nullptr, 16);
  const unsigned long eax = std::stoul(id.substr(8), nullptr, 16);
  unsigned long family = (eax >> 8) & 0xF;
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  unsigned long model = (eax >> 4) & 0xF;
  if (family >= 6) model |= ((eax >> 16) & 0xF) << 4;
  EXPECT_EQ(std::to_string(family), cpu.at("cpu family"));
  EXPECT_EQ(std::to_string(model), cpu.at("model"));
  EXPECT_EQ(std::to_string(eax & 0xF), cpu.at("stepping"));

  const std::string flags = " " + cpu.at("flags") + " ";
  for (const auto& [flag, bit] : {std::pair{"fpu", 0}, {"tsc", 4}, {"cx8", 8}, {"cmov", 15}, {"mmx", 23},
                                  {"sse", 25}, {"sse2", 26}}) {
    if (flags.find(std::string(" ") + flag + " ") != std::string::npos) {
      EXPECT_TRUE(edx & (1ul << bit)) << flag;
    }
  }
}

TEST(ThisMachineTest, BoardSerialIsWhatTheMachineLetsUsRead) {
  const CString serial = GetWmiProperty("Win32_BaseBoard", "SerialNumber");
  const std::filesystem::path file = "/sys/class/dmi/id/board_serial";
  std::ifstream in(file);
  if (!in) {
    EXPECT_EQ(serial, "") << "no readable firmware table";
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (text.str() == "\n") EXPECT_EQ(serial, "NULL");
  else EXPECT_FALSE(serial.empty());
}

TEST(ThisMachineTest, DisksGiveWhatTheyCan) {
  const CDiskInfo info;
  const bool answered = !info.m_driveType.empty();
  if (answered) {
    EXPECT_FALSE(info.m_controller.empty());
    EXPECT_FALSE(info.m_position.empty());
    EXPECT_FALSE(info.m_capacity.empty());
    EXPECT_FALSE(info.m_bufferSize.empty());
  } else {
    EXPECT_EQ(info.m_serial, "");
    EXPECT_EQ(info.m_model, "");
  }
  if (!info.m_serial.empty()) {
    EXPECT_NE(info.m_serial.front(), ' ');
    EXPECT_NE(info.m_serial.back(), ' ');
  }
  std::cout << "[ disk     ] serial \"" << info.m_serial << "\" model \"" << info.m_model << "\" firmware \""
            << info.m_firmware << "\" capacity " << info.m_capacity << " " << info.m_driveType << ", "
            << info.m_controller << ", " << info.m_position << "\n";
}

}  // namespace
