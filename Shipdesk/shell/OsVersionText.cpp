#include "OsVersionText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kOutSize = 128;

// GetProductInfo's product types and their texts.
constexpr struct {
  DWORD product;
  const char* text;
} kEditions[] = {
    {0x00000001, "Ultimate Edition"},
    {0x00000003, "Home Premium Edition"},
    {0x00000002, "Home Basic Edition"},
    {0x00000004, "Enterprise Edition"},
    {0x00000006, "Business Edition"},
    {0x0000000B, "Starter Edition"},
    {0x00000012, "Cluster Server Edition"},
    {0x00000008, "Datacenter Edition"},
    {0x0000000C, "Datacenter Edition (core installation)"},
    {0x0000000A, "Enterprise Edition"},
    {0x0000000E, "Enterprise Edition (core installation)"},
    {0x0000000F, "Enterprise Edition for Itanium-based Systems"},
    {0x00000009, "Small Business Server"},
    {0x00000019, "Small Business Server Premium Edition"},
    {0x00000007, "Standard Edition"},
    {0x0000000D, "Standard Edition (core installation)"},
    {0x00000011, "Web Server Edition"},
};

bool Has(WORD suite, WORD flag) { return (suite & flag) != 0; }

void AppendServer2003Edition(const OS_VERSION_RECORD& v, char* out) {
  const WORD suite = v.suiteMask;
  const char* edition = nullptr;
  if (v.architecture == PROCESSOR_ARCHITECTURE_IA64) {
    if (Has(suite, VER_SUITE_DATACENTER)) {
      edition = "Datacenter Edition for Itanium-based Systems";
    } else if (Has(suite, VER_SUITE_ENTERPRISE)) {
      edition = "Enterprise Edition for Itanium-based Systems";
    }
  } else if (v.architecture == PROCESSOR_ARCHITECTURE_AMD64) {
    edition = Has(suite, VER_SUITE_DATACENTER)   ? "Datacenter x64 Edition"
              : Has(suite, VER_SUITE_ENTERPRISE) ? "Enterprise x64 Edition"
                                                 : "Standard x64 Edition";
  } else {
    edition = Has(suite, VER_SUITE_COMPUTE_SERVER) ? "Compute Cluster Edition"
              : Has(suite, VER_SUITE_DATACENTER)   ? "Datacenter Edition"
              : Has(suite, VER_SUITE_ENTERPRISE)   ? "Enterprise Edition"
              : Has(suite, VER_SUITE_BLADE)        ? "Web Edition"
                                                   : "Standard Edition";
  }
  if (edition) AppendCut(out, kOutSize, edition);
}

void AppendVersion5(const OS_VERSION_RECORD& v, char* out) {
  const bool workstation = v.productType == VER_NT_WORKSTATION;
  if (v.minorVersion == 2) {
    if (v.serverR2 != 0) {
      AppendCut(out, kOutSize, "Windows Server 2003 R2, ");
    } else if (v.suiteMask == VER_SUITE_STORAGE_SERVER) {
      AppendCut(out, kOutSize, "Windows Storage Server 2003");
    } else if (workstation && v.architecture == PROCESSOR_ARCHITECTURE_AMD64) {
      AppendCut(out, kOutSize, "Windows XP Professional x64 Edition");
    } else {
      AppendCut(out, kOutSize, "Windows Server 2003, ");
    }
    if (!workstation) AppendServer2003Edition(v, out);
  } else if (v.minorVersion == 1) {
    AppendCut(out, kOutSize, "Windows XP ");
    AppendCut(out, kOutSize, Has(v.suiteMask, VER_SUITE_PERSONAL) ? "Home Edition" : "Professional");
  } else if (v.minorVersion == 0) {
    AppendCut(out, kOutSize, "Windows 2000 ");
    AppendCut(out, kOutSize, workstation                                ? "Professional"
                             : Has(v.suiteMask, VER_SUITE_DATACENTER) ? "Datacenter Server"
                             : Has(v.suiteMask, VER_SUITE_ENTERPRISE) ? "Advanced Server"
                                                                      : "Server");
  }
}

void AppendVersion6(const OS_VERSION_RECORD& v, char* out) {
  if (v.minorVersion == 0) {
    AppendCut(out, kOutSize, v.productType == VER_NT_WORKSTATION ? "Windows Vista " : "Windows Server 2008 ");
  } else if (v.minorVersion == 1) {
    AppendCut(out, kOutSize, "Windows 7 ");
  }
  // Later minor versions get no name, edition or bitness.
  if (v.minorVersion == 0 || v.minorVersion == 1) {
    for (const auto& edition : kEditions) {
      if (edition.product == v.productInfo) {
        AppendCut(out, kOutSize, edition.text);
        break;
      }
    }
    if (v.architecture == PROCESSOR_ARCHITECTURE_AMD64) {
      AppendCut(out, kOutSize, ", 64-bit");
    } else if (v.architecture == PROCESSOR_ARCHITECTURE_INTEL) {
      AppendCut(out, kOutSize, ", 32-bit");
    }
  }
}

}  // namespace

void AppendCut(char* buffer, std::size_t size, const char* text) {
  const std::size_t used = strnlen(buffer, size - 1);
  const std::size_t room = size - 1 - used;
  const std::size_t length = std::min(std::strlen(text), room);
  std::memcpy(buffer + used, text, length);
  buffer[used + length] = '\0';
}

BOOL BuildWindowsOSDisplayString(const OS_VERSION_RECORD& v, char* out) {
  if (v.platformId != VER_PLATFORM_WIN32_NT || v.majorVersion <= 4) return FALSE;
  AppendCut(out, kOutSize, "Microsoft ");
  if (v.majorVersion == 6) AppendVersion6(v, out);
  if (v.majorVersion == 5) AppendVersion5(v, out);
  if (!v.servicePack.empty()) {
    AppendCut(out, kOutSize, " ");
    AppendCut(out, kOutSize, v.servicePack.c_str());
  }
  char build[80];
  std::snprintf(build, sizeof build, " (build %u)", static_cast<unsigned>(v.buildNumber));
  AppendCut(out, kOutSize, build);
  return TRUE;
}
