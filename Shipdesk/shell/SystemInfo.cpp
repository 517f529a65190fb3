#include "SystemInfo.h"

#include <dlfcn.h>
#include <sys/utsname.h>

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
  // The program does not link the engine (its libraries load after the
  // login dialog is shown): its qWebEngineChromiumVersion() is looked up by
  // its C++ name in the library, loaded here if it is not yet.
  void* engine = ::dlopen(SHIPDESK_WEB_ENGINE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  auto* chromiumVersion =
      engine ? reinterpret_cast<const char* (*)()>(::dlsym(engine, "_Z25qWebEngineChromiumVersionv")) : nullptr;
  const char* version = chromiumVersion ? chromiumVersion() : nullptr;
  if (!version || !*version) return FALSE;
  AppendCut(out, kOutSize, version);
  return TRUE;
}
