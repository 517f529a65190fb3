#include "Provisioning.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "OptionFile.h"
#include "ProvisioningStore.h"

namespace {

constexpr char kSection[] = "Provisioning";

// Defaults: the service simulator on loopback, at the services' usual ports.
constexpr char kDefaultAuthServer[] = "127.0.0.1:11372";
constexpr char kDefaultOrderServer[] = "127.0.0.1:10235";
constexpr char kDefaultValidationToken[] = "LoopbackToken016";

std::string ProgramFolder() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

std::string ProvisioningFile() {
  if (const char* file = std::getenv("SHIPDESK_PROVISIONING"); file && *file) return file;
  const std::string folder = ProgramFolder();
  return folder.empty() ? std::string() : folder + "/provisioning.ini";
}

std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

std::optional<CProvisioning>& Stored() {
  static std::optional<CProvisioning> stored;
  return stored;
}

}  // namespace

CProvisioning CProvisioningStore::Read() {
  CProvisioning values;
  const std::string path = ProvisioningFile();
  COptionFile file(path);
  if (!path.empty() && file.Load()) values.m_sourceFile = path;
  const auto value = [&](const char* key, const char* fallback) {
    return values.m_sourceFile.empty() ? std::string(fallback) : file.GetValue(kSection, key, fallback);
  };
  values.m_authServer = value("AuthServer", kDefaultAuthServer);
  values.m_orderServer = value("OrderServer", kDefaultOrderServer);
  values.m_validationToken = value("ValidationToken", kDefaultValidationToken);
  // No default: a key built in would be a key anyone could have the secret of.
  values.m_updateKey = value("UpdateKey", "");
  return values;
}

const CProvisioning& CProvisioningStore::Current() {
  std::lock_guard guard(StoreLock());
  if (!Stored()) Stored() = Read();
  return *Stored();
}

void CProvisioningStore::Reload() {
  std::lock_guard guard(StoreLock());
  Stored() = Read();
}

const CProvisioning& CProvisioning::Get() { return CProvisioningStore::Current(); }

std::string CProvisioning::Value(const std::string& key, const std::string& fallback) const {
  if (m_sourceFile.empty()) return fallback;
  COptionFile file(m_sourceFile);
  return file.GetValue(kSection, key, fallback);
}
