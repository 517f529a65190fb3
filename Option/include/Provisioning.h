#pragma once
// Deployment values: the company's service hosts and the keys the services
// check. They are read once, at the first request, from the provisioning file:
// SHIPDESK_PROVISIONING when set, otherwise "provisioning.ini" beside the
// program. Keys that the file lacks keep defaults that point at the service
// simulator on loopback.
//
// File format: the configuration file's INI form, section "Provisioning".

#include <string>

#include "OptionExport.h"

class OPTION_EXPORT CProvisioning {
 public:
  static const CProvisioning& Get();

  // "host:port" of the authentication services (identity update, permission).
  const std::string& AuthServer() const { return m_authServer; }
  // "host:port" of the order services (login, version).
  const std::string& OrderServer() const { return m_orderServer; }
  // The 16-character token the version service checks.
  const std::string& ValidationToken() const { return m_validationToken; }
  // Base64 of the 32-byte Ed25519 public key that signs update offers.
  // Empty unless the file names one: without it no update is ever started.
  const std::string& UpdateKey() const { return m_updateKey; }
  // Path of the file the values came from; empty when none was found.
  const std::string& SourceFile() const { return m_sourceFile; }

  // Any value of the file, for deployment values a later feature reads.
  std::string Value(const std::string& key, const std::string& fallback) const;

 private:
  friend class CProvisioningStore;
  CProvisioning() = default;

  std::string m_sourceFile;
  std::string m_authServer;
  std::string m_orderServer;
  std::string m_validationToken;
  std::string m_updateKey;
};
