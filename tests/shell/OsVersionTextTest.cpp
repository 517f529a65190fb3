// The Windows version text as a pure function of the version record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OsVersionText.h"

namespace {

constexpr DWORD kUltimate = 0x01, kBusiness = 0x06, kEnterpriseServer = 0x0A, kUnknownProduct = 0x99;

OS_VERSION_RECORD Version(DWORD major, DWORD minor, DWORD build, std::string sp = {}, BYTE productType = VER_NT_WORKSTATION,
                          WORD architecture = PROCESSOR_ARCHITECTURE_INTEL, WORD suite = 0, DWORD product = 0) {
  OS_VERSION_RECORD v;
  v.majorVersion = major;
  v.minorVersion = minor;
  v.buildNumber = build;
  v.servicePack = std::move(sp);
  v.productType = productType;
  v.architecture = architecture;
  v.suiteMask = suite;
  v.productInfo = product;
  return v;
}

constexpr BYTE kServer = 3;

TEST(BuildWindowsOSDisplayString, FollowsTheVersionTable) {
  OS_VERSION_RECORD r2 = Version(5, 2, 3790, "Service Pack 2", kServer);
  r2.serverR2 = 1;
  const struct {
    const char* label;
    OS_VERSION_RECORD version;
    const char* text;
  } cases[] = {
      {"XP Professional SP3", Version(5, 1, 2600, "Service Pack 3"), "Microsoft Windows XP Professional Service Pack 3 (build 2600)"},
      {"XP Home", Version(5, 1, 2600, "", VER_NT_WORKSTATION, 0, VER_SUITE_PERSONAL), "Microsoft Windows XP Home Edition (build 2600)"},
      {"7 Ultimate 64-bit SP1", Version(6, 1, 7601, "Service Pack 1", VER_NT_WORKSTATION, PROCESSOR_ARCHITECTURE_AMD64, 0, kUltimate),
       "Microsoft Windows 7 Ultimate Edition, 64-bit Service Pack 1 (build 7601)"},
      {"Server 2008 R2 reads as Windows 7", Version(6, 1, 7600, "", kServer, PROCESSOR_ARCHITECTURE_AMD64, 0, kEnterpriseServer),
       "Microsoft Windows 7 Enterprise Edition, 64-bit (build 7600)"},
      {"Vista Business 32-bit", Version(6, 0, 6002, "Service Pack 2", VER_NT_WORKSTATION, 0, 0, kBusiness),
       "Microsoft Windows Vista Business Edition, 32-bit Service Pack 2 (build 6002)"},
      {"Server 2008 on Itanium, unknown product", Version(6, 0, 6001, "", kServer, PROCESSOR_ARCHITECTURE_IA64, 0, kUnknownProduct),
       "Microsoft Windows Server 2008  (build 6001)"},
      {"6.2 and later: nothing but the build", Version(6, 2, 9200), "Microsoft  (build 9200)"},
      {"Server 2003 R2 Standard", r2, "Microsoft Windows Server 2003 R2, Standard Edition Service Pack 2 (build 3790)"},
      {"Storage Server 2003", Version(5, 2, 3790, "", kServer, 0, VER_SUITE_STORAGE_SERVER),
       "Microsoft Windows Storage Server 2003Standard Edition (build 3790)"},
      {"XP x64", Version(5, 2, 3790, "", VER_NT_WORKSTATION, PROCESSOR_ARCHITECTURE_AMD64),
       "Microsoft Windows XP Professional x64 Edition (build 3790)"},
      {"Server 2003 x64 Datacenter", Version(5, 2, 3790, "", kServer, PROCESSOR_ARCHITECTURE_AMD64, VER_SUITE_DATACENTER),
       "Microsoft Windows Server 2003, Datacenter x64 Edition (build 3790)"},
      {"Server 2003 Itanium, no edition", Version(5, 2, 3790, "", kServer, PROCESSOR_ARCHITECTURE_IA64),
       "Microsoft Windows Server 2003,  (build 3790)"},
      {"Server 2003 Web", Version(5, 2, 3790, "", kServer, 0, VER_SUITE_BLADE), "Microsoft Windows Server 2003, Web Edition (build 3790)"},
      {"2000 Advanced Server", Version(5, 0, 2195, "Service Pack 4", kServer, 0, VER_SUITE_ENTERPRISE),
       "Microsoft Windows 2000 Advanced Server Service Pack 4 (build 2195)"},
      {"2000 Professional", Version(5, 0, 2195), "Microsoft Windows 2000 Professional (build 2195)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char out[128] = "";
    EXPECT_EQ(BuildWindowsOSDisplayString(c.version, out), TRUE);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(BuildWindowsOSDisplayString, RefusesOldAndNonNtPlatforms) {
  OS_VERSION_RECORD nine = Version(5, 1, 2600);
  nine.platformId = 1;
  for (const OS_VERSION_RECORD& v : {Version(4, 0, 1381), nine}) {
    char out[128] = "";
    EXPECT_EQ(BuildWindowsOSDisplayString(v, out), FALSE);
    EXPECT_STREQ(out, "");
  }
}

TEST(BuildWindowsOSDisplayString, LongTextsAreCutToTheBuffer) {
  char out[128 + 8];
  std::memset(out, '#', sizeof out);
  out[0] = '\0';
  ASSERT_EQ(BuildWindowsOSDisplayString(Version(5, 1, 2600, std::string(300, 'S')), out), TRUE);
  EXPECT_EQ(std::strlen(out), 127u);
  EXPECT_EQ(out[128], '#') << "nothing written past the 128 bytes";
}

}  // namespace
