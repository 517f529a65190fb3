#pragma once
// What the login sends of the machine's identity, worked out here without the
// client's code: RC4 written out, and the four values read by other means
// than the client's probes (the interface list through SIOCGIFCONF, CPUID
// itself, the firmware file, the disks' serials as sysfs reports them).

#include <cpuid.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace shelltest {

// The RC4 keystream of `key`, `length` bytes.
inline std::vector<unsigned char> Keystream(const std::string& key, std::size_t length) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 255;
    std::swap(s[i], s[j]);
  }
  std::vector<unsigned char> stream;
  for (int i = 0, j = 0; stream.size() < length;) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    stream.push_back(s[(s[i] + s[j]) & 255]);
  }
  return stream;
}

// Hex of plain XOR keystream from `offset`, up to the first zero byte.
inline std::string ExpectedHex(const std::string& plain, const std::vector<unsigned char>& stream, std::size_t offset) {
  std::string hex;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(plain[i]) ^ stream[offset + i];
    if (byte == 0) break;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

// The hardware address of the first interface that is not the loopback and
// has an IPv4 address, as "xx-xx-xx-xx-xx-xx"; empty when there is none.
inline std::string AdapterAddressText() {
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (probe < 0) return {};
  std::vector<ifreq> entries(64);
  ifconf list{};
  list.ifc_len = static_cast<int>(entries.size() * sizeof(ifreq));
  list.ifc_req = entries.data();
  std::string text;
  if (::ioctl(probe, SIOCGIFCONF, &list) == 0) {
    for (std::size_t i = 0; text.empty() && i < list.ifc_len / sizeof(ifreq); ++i) {
      ifreq request = entries[i];
      if (::ioctl(probe, SIOCGIFFLAGS, &request) != 0 || (request.ifr_flags & IFF_LOOPBACK)) continue;
      request = entries[i];
      if (::ioctl(probe, SIOCGIFHWADDR, &request) != 0) continue;
      const auto* a = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
      char digits[18];
      std::snprintf(digits, sizeof digits, "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", a[0], a[1], a[2], a[3], a[4], a[5]);
      text = digits;
    }
  }
  ::close(probe);
  return text;
}

// CPUID leaf 1: EDX then EAX, 16 upper-case hex digits.
inline std::string ProcessorIdText() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return {};
  char digits[17];
  std::snprintf(digits, sizeof digits, "%08X%08X", edx, eax);
  return digits;
}

inline std::optional<std::string> FileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Trimmed(std::string text) {
  const char* blanks = " \t\r\n";
  text.erase(text.find_last_not_of(blanks) + 1);
  text.erase(0, text.find_first_not_of(blanks) == std::string::npos ? text.size() : text.find_first_not_of(blanks));
  return text;
}

// The board's serial: nothing without the firmware file, "NULL" for a board
// record without one, otherwise its text without surrounding blanks.
inline std::string BoardSerialText() {
  const std::optional<std::string> serial = FileText("/sys/class/dmi/id/board_serial");
  if (!serial) return {};
  const std::string text = Trimmed(*serial);
  return text.empty() ? "NULL" : text;
}

// The serials the kernel reports for the machine's whole disks (loop, RAM and
// mapped devices are no disks).
inline std::vector<std::string> DiskSerialTexts() {
  std::vector<std::string> serials;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("loop", 0) == 0 || name.rfind("ram", 0) == 0 || name.rfind("zram", 0) == 0 ||
        name.rfind("dm-", 0) == 0)
      continue;
    for (const char* file : {"serial", "device/serial"}) {
      if (const auto serial = FileText(entry.path() / file); serial && !Trimmed(*serial).empty()) {
        serials.push_back(Trimmed(*serial));
        break;
      }
    }
  }
  return serials;
}

}  // namespace shelltest
