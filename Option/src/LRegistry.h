#pragma once
// A small registry key holder for the start-with-the-system value: it keeps the
// last call's result, the value type and size, and closes its key when it goes.

#include <cstdint>
#include <string>

#include "platform/Registry.h"

class CLRegistry {
 public:
  CLRegistry() = default;
  virtual ~CLRegistry() = default;
  CLRegistry(const CLRegistry&) = delete;
  CLRegistry& operator=(const CLRegistry&) = delete;

  // Opens `keyPath` under `root`; true when the key is open.
  bool Open(platform::RegistryHive root, const std::string& keyPath, platform::RegistryAccess access);
  bool ValueExists(const std::string& valueName);
  bool WriteString(const std::string& valueName, const std::string& text);
  bool DeleteValue(const std::string& valueName);

  long LastResult() const { return m_lastResult; }

 private:
  long m_lastResult = platform::kRegSuccess;
  std::uint32_t m_type = platform::kRegNone;
  std::uint32_t m_size = 0;
  platform::RegistryKey m_key;
  std::string m_keyPath;
};
