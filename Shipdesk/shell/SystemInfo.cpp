#include "SystemInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "OsVersionText.h"

namespace {

constexpr std::size_t kOutSize = 128;

// PRETTY_NAME of the os-release file, unquoted; "" when absent.
std::string OsReleaseName() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("PRETTY_NAME=")) continue;
      std::string value = line.substr(12);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return {};
}

bool IsSixtyFourBit(const char* machine) {
  return std::strstr(machine, "64") != nullptr || std::strcmp(machine, "s390x") == 0;
}

}  // namespace

bool ReadFirstAdapterAddress(BYTE address[6]) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* inet = list; inet && !found; inet = inet->ifa_next) {
    if (!inet->ifa_addr || inet->ifa_addr->sa_family != AF_INET || (inet->ifa_flags & IFF_LOOPBACK)) continue;
    for (const ifaddrs* link = list; link; link = link->ifa_next) {
      if (!link->ifa_addr || link->ifa_addr->sa_family != AF_PACKET || std::strcmp(link->ifa_name, inet->ifa_name)) {
        continue;
      }
      const auto* hardware = reinterpret_cast<const sockaddr_ll*>(link->ifa_addr);
      if (hardware->sll_halen >= 6) {
        std::memcpy(address, hardware->sll_addr, 6);
        found = true;
        break;
      }
    }
  }
  ::freeifaddrs(list);
  return found;
}

int GetMacAddressText(char* out) {
  BYTE a[6];
  if (ReadFirstAdapterAddress(a)) {
    std::snprintf(out, kOutSize, "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", a[0], a[1], a[2], a[3], a[4], a[5]);
  }
  return 1;
}

BOOL GetOSDisplayString(char* out) {
  utsname system{};
  if (::uname(&system) != 0) return TRUE;
  const std::string name = OsReleaseName();
  AppendCut(out, kOutSize, name.empty() ? system.sysname : name.c_str());
  AppendCut(out, kOutSize, IsSixtyFourBit(system.machine) ? ", 64-bit" : ", 32-bit");
  AppendCut(out, kOutSize, " (kernel ");
  AppendCut(out, kOutSize, system.release);
  AppendCut(out, kOutSize, ")");
  return TRUE;
}

BOOL GetIEVersion(char* out) {
  const char* version = qWebEngineChromiumVersion();
  if (!version || !*version) return FALSE;
  AppendCut(out, kOutSize, version);
  return TRUE;
}
