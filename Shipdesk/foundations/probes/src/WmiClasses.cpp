#include "WmiClasses.h"

#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "MachineFiles.h"
#include "platform/CodePage.h"

namespace probes {
namespace {

std::vector<WmiObject> SelectProcessors() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    return {WmiObject{{"ProcessorId", ProcessorIdText(edx, eax)}}};
  }
#endif
  return {};  // no CPUID: no processor id to report
}

// The kernel creates board_serial only when the firmware has a board record, and
// leaves it empty when the record carries no serial (or one of blanks only):
// that is WMI's null. A file we may not read (not root) gives no value at all.
std::vector<WmiObject> SelectBaseBoards(const MachineRoots& roots) {
  const std::optional<std::string> serial = ReadAttribute(roots.sys + "/class/dmi/id/board_serial");
  if (!serial) return {};
  if (serial->empty()) return {WmiObject{{"SerialNumber", std::nullopt}}};
  // Firmware strings are taken as UTF-8 and handed on in the system's code page.
  return {WmiObject{{"SerialNumber", platform::Utf8ToAnsiText(*serial)}}};
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameWmiName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::vector<WmiObject> SelectAll(std::string_view className, const MachineRoots& roots) {
  if (SameWmiName(className, "Win32_Processor")) return SelectProcessors();
  if (SameWmiName(className, "Win32_BaseBoard")) return SelectBaseBoards(roots);
  return {};
}

CString VariantToString(const WmiObject& object, std::string_view propertyName) {
  for (const auto& [name, value] : object) {
    if (SameWmiName(name, propertyName)) return value ? *value : CString("NULL");
  }
  return {};
}

std::string ProcessorIdText(std::uint32_t edx, std::uint32_t eax) {
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", edx, eax);
  return text;
}

}  // namespace probes
