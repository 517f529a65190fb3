#pragma once
// The Windows version and edition as the company's login service expects it
// ("Microsoft Windows 7 Ultimate Edition, 64-bit Service Pack 1 (build 7601)"),
// built from a version record alone so that every branch of the table can be
// checked anywhere.

#include <string>

#include "platform/WinTypes.h"

// The values Windows reports (OSVERSIONINFOEX and friends).
struct OS_VERSION_RECORD {
  DWORD majorVersion = 0;
  DWORD minorVersion = 0;
  DWORD buildNumber = 0;
  DWORD platformId = 2;     // VER_PLATFORM_WIN32_NT
  std::string servicePack;  // "Service Pack 3"
  WORD suiteMask = 0;
  BYTE productType = 1;     // VER_NT_WORKSTATION
  WORD architecture = 0;    // PROCESSOR_ARCHITECTURE_*: 0 x86, 6 Itanium, 9 x64
  DWORD productInfo = 0;    // GetProductInfo's answer (version 6)
  int serverR2 = 0;         // GetSystemMetrics(SM_SERVERR2)
};

inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr WORD VER_SUITE_ENTERPRISE = 0x0002;
inline constexpr WORD VER_SUITE_DATACENTER = 0x0080;
inline constexpr WORD VER_SUITE_PERSONAL = 0x0200;
inline constexpr WORD VER_SUITE_BLADE = 0x0400;
inline constexpr WORD VER_SUITE_STORAGE_SERVER = 0x2000;
inline constexpr WORD VER_SUITE_COMPUTE_SERVER = 0x4000;
inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

// Appends the text to the 128-byte buffer (cut when full). FALSE, with nothing
// written, for a platform that is not NT-based or older than version 5.
BOOL BuildWindowsOSDisplayString(const OS_VERSION_RECORD& version, char* out);

// Appends `text` to the NUL-terminated text in a buffer of `size` bytes,
// cutting what does not fit.
void AppendCut(char* buffer, std::size_t size, const char* text);
