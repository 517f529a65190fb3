// Any bytes as the provisioning file: the deployment values read from it
// must be plain texts, whatever the file holds.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzScratchFile.h"

#include "OptionCtrl.h"
#include "Provisioning.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = MakeFuzzScratchFile("provisioning_fuzz");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(reinterpret_cast<const char*>(data), size);
  ::setenv("SHIPDESK_PROVISIONING", path.c_str(), 1);
  OptionTestingResetProcessState();
  const CProvisioning& values = CProvisioning::Get();
  volatile std::size_t total = values.AuthServer().size() + values.OrderServer().size() +
                               values.ValidationToken().size() + values.Value("Rc4Key", "").size() +
                               values.Value("ClientKey", "").size() + values.Value("TrustedHosts", "").size();
  (void)total;
  return 0;
}
