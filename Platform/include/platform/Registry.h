#pragma once
// The registry on Linux: each hive is one INI file (QSettings) in the registry
// folder; a key path is a group, its values are entries. String values are
// stored as "sz:<text>", double words as "dword:<8 hex digits>", as in a .reg
// export, so a value keeps its type.
//
// "Access denied" means the hive's file cannot be written (its folder cannot
// be created, or the file is not writable); opening a key for reading needs
// only that the hive can be read.
//
// A string written to or deleted from the local machine's
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Run" key also writes or removes
// the XDG autostart entry $XDG_CONFIG_HOME/autostart/<value name>.desktop, so
// start-with-the-system works on the desktop too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/PlatformExport.h"

namespace platform {

enum class RegistryHive { LocalMachine, CurrentUser };
enum class RegistryAccess { Read, AllAccess };

// Result codes, the Windows values.
inline constexpr long kRegSuccess = 0;
inline constexpr long kRegFileNotFound = 2;
inline constexpr long kRegAccessDenied = 5;
inline constexpr long kRegInvalidHandle = 6;

// Value types, the Windows values.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegDword = 4;

// Where the hive files live: SHIPDESK_REGISTRY_DIR when set, otherwise
// $XDG_CONFIG_HOME/Shipdesk/registry (~/.config/Shipdesk/registry).
PLATFORM_EXPORT void SetRegistryFolder(const std::string& folder);
PLATFORM_EXPORT std::string RegistryFolder();
// Points one hive at its own file (tests use it to make a hive unwritable).
PLATFORM_EXPORT void SetHiveFile(RegistryHive hive, const std::string& file);
PLATFORM_EXPORT std::string HiveFile(RegistryHive hive);

struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::string text;        // kRegSz, bytes of code page 936
  std::uint32_t dword = 0; // kRegDword
};

// One open key; all names and texts are narrow code page 936 texts, key paths
// use "\" as on Windows.
class PLATFORM_EXPORT RegistryKey {
 public:
  RegistryKey();
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // RegOpenKeyEx: with AllAccess the hive must be writable; the key need not
  // hold values yet (keys the design opens are expected to exist).
  long Open(RegistryHive hive, const std::string& keyPath, RegistryAccess access);
  // RegCreateKey: open for writing, creating the key when missing.
  long Create(RegistryHive hive, const std::string& keyPath);
  void Close();
  bool IsOpen() const { return m_open; }

  long Query(const std::string& valueName, RegistryValue* value = nullptr) const;
  long SetString(const std::string& valueName, const std::string& text);
  long SetDword(const std::string& valueName, std::uint32_t value);
  long Delete(const std::string& valueName);

 private:
  long Write(const std::string& valueName, const std::string& stored);

  bool m_open = false;
  bool m_writable = false;
  RegistryHive m_hive = RegistryHive::CurrentUser;
  std::string m_path;
};

}  // namespace platform
