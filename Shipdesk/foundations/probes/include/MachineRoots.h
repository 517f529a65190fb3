#pragma once
// Where the probes read the machine: the kernel's sysfs tree and the device
// folder. Tests point them at fixture folders; the defaults are the real ones.

#include <string>

namespace probes {

struct MachineRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

}  // namespace probes
