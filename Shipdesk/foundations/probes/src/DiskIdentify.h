#pragma once
// The forms in which Linux hands out a disk's identity, turned into the 256
// IDENTIFY words as an ATA drive sends them (text fields high byte first). All
// pure, so fixtures can stand in for disks this machine does not have.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace probes {

using IdentifyWords = std::array<WORD, 256>;

// Text fields of the IDENTIFY block: first word and width in characters.
struct IdentifyField {
  int firstWord;
  int characters;
};
inline constexpr IdentifyField kSerialField{10, 20};
inline constexpr IdentifyField kFirmwareField{23, 8};
inline constexpr IdentifyField kModelField{27, 40};

// The 512 bytes a drive returns for IDENTIFY (through ATA PASS-THROUGH): words
// in little-endian byte order.
IdentifyWords IdentifyFromDeviceBytes(std::span<const std::uint8_t, 512> bytes);

// HDIO_GET_IDENTITY's block: words in host order, except that the kernel has
// already put the serial, firmware and model characters in reading order.
IdentifyWords IdentifyFromHdio(std::span<const WORD, 256> words);

// What the kernel reports in sysfs for a disk that speaks no ATA.
struct KernelDiskReport {
  std::string serial;
  std::string model;
  std::string firmware;
  std::uint64_t sectors = 0;  // 512-byte units, as sysfs counts them
  bool removable = false;
};

// The block such a disk would answer: texts in their fields (cut to the
// field's width), fixed or removable, and the size in 48-bit form.
IdentifyWords IdentifyFromKernelReport(const KernelDiskReport& report);

// The unit serial number of SCSI VPD page 0x80 (sysfs vpd_pg80); "" when the
// bytes are not such a page.
std::string SerialFromVpdPage(std::string_view page);

// A block of zeros is what a bridge that passed nothing through leaves.
bool IsEmptyIdentify(const IdentifyWords& words);

}  // namespace probes
