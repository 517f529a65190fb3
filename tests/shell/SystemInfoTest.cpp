// The machine texts on this Linux machine.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstring>
#include <regex>
#include <string>

#include "SystemInfo.h"

namespace {

TEST(GetOSDisplayString, NamesTheSystemAndItsKernel) {
  char out[128] = "";
  EXPECT_EQ(GetOSDisplayString(out), TRUE);
  utsname system{};
  ASSERT_EQ(uname(&system), 0);
  EXPECT_NE(std::string(out).find(std::string("(kernel ") + system.release + ")"), std::string::npos) << out;
  EXPECT_LT(std::strlen(out), 128u);
}

TEST(GetIEVersion, AppendsTheBrowserEngineVersion) {
  char out[128] = "Internet Explorer ";
  EXPECT_EQ(GetIEVersion(out), TRUE);
  // The engine's Chromium version, from the engine's library, which this
  // program (like the client) does not link.
  EXPECT_TRUE(std::regex_match(std::string(out), std::regex(R"(Internet Explorer \d+\.\d+\.\d+\.\d+)"))) << out;
}

}  // namespace
