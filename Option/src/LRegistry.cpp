#include "LRegistry.h"

bool CLRegistry::Open(platform::RegistryHive root, const std::string& keyPath,
                      platform::RegistryAccess access) {
  m_keyPath = keyPath;
  m_type = platform::kRegNone;
  m_size = 0;
  m_lastResult = m_key.Open(root, keyPath, access);
  return m_lastResult == platform::kRegSuccess;
}

bool CLRegistry::ValueExists(const std::string& valueName) {
  m_lastResult = m_key.Query(valueName);
  return m_lastResult == platform::kRegSuccess;
}

bool CLRegistry::WriteString(const std::string& valueName, const std::string& text) {
  m_lastResult = m_key.SetString(valueName, text);
  m_type = platform::kRegSz;
  m_size = static_cast<std::uint32_t>(text.size() + 1);
  return m_lastResult == platform::kRegSuccess;
}

bool CLRegistry::DeleteValue(const std::string& valueName) {
  m_lastResult = m_key.Delete(valueName);
  return m_lastResult == platform::kRegSuccess;
}
