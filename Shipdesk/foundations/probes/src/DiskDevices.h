#pragma once
// The machine's whole disks and what each one answers about itself.

#include <optional>
#include <string>
#include <vector>

#include "DiskIdentify.h"
#include "MachineRoots.h"

namespace probes {

// Whole disks backed by a device (no loop, RAM or mapper devices, no CD/DVD
// drives), shorter names first, then by name: sda, sdb, ..., sdz, sdaa.
std::vector<std::string> ListWholeDisks(const MachineRoots& roots);

// The disk's IDENTIFY words: asked from the drive when it speaks ATA and its
// device opens, otherwise built from what the kernel reports. Nothing when
// nothing about it is known.
std::optional<IdentifyWords> AskDiskIdentity(const MachineRoots& roots, const std::string& disk);

// What sysfs reports about the disk; nothing when it names neither serial nor model.
std::optional<KernelDiskReport> ReadKernelDiskReport(const MachineRoots& roots, const std::string& disk);

}  // namespace probes
