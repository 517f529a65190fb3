#pragma once

#include "Provisioning.h"

// Owns the one set of deployment values; Reload is for tests.
class CProvisioningStore {
 public:
  static const CProvisioning& Current();
  static void Reload();

 private:
  static CProvisioning Read();
};
