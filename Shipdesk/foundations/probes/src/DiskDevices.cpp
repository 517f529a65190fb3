#include "DiskDevices.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "MachineFiles.h"

namespace probes {
namespace {

constexpr unsigned char kIdentifyDevice = 0xEC;
constexpr unsigned char kIdentifyPacketDevice = 0xA1;
constexpr unsigned int kPassThroughTimeoutMs = 5000;
constexpr int kScsiTypeOptical = 5;

std::string BlockFolder(const MachineRoots& roots, const std::string& disk) { return roots.sys + "/block/" + disk; }

// sysfs writes "/" in device names as "!" (cciss!c0d0 is /dev/cciss/c0d0).
std::string DevicePath(const MachineRoots& roots, std::string disk) {
  std::replace(disk.begin(), disk.end(), '!', '/');
  return roots.dev + "/" + disk;
}

bool IsOpticalDrive(const std::string& blockFolder) {
  const std::optional<std::string> type = ReadAttribute(blockFolder + "/device/type");
  int value = -1;
  if (type) std::from_chars(type->data(), type->data() + type->size(), value);
  return value == kScsiTypeOptical;
}

std::optional<IdentifyWords> AskHdioIdentity(int fd) {
  std::array<WORD, 256> hdio{};
  if (::ioctl(fd, HDIO_GET_IDENTITY, hdio.data()) != 0) return std::nullopt;
  return IdentifyFromHdio(hdio);
}

// ATA PASS-THROUGH (16), PIO data-in of one 512-byte block, for drives behind
// SCSI translation (USB bridges and the like) that HDIO_GET_IDENTITY misses.
std::optional<IdentifyWords> AskPassThroughIdentity(int fd, unsigned char command) {
  std::array<std::uint8_t, 512> data{};
  std::array<unsigned char, 32> sense{};
  std::array<unsigned char, 16> cdb{};
  cdb[0] = 0x85;  // ATA PASS-THROUGH (16)
  cdb[1] = 4 << 1;  // protocol: PIO data-in
  cdb[2] = 0x0E;  // data from the device, length in blocks, from the sector count
  cdb[6] = 1;  // sector count
  cdb[14] = command;

  sg_io_hdr_t request{};
  request.interface_id = 'S';
  request.dxfer_direction = SG_DXFER_FROM_DEV;
  request.cmd_len = static_cast<unsigned char>(cdb.size());
  request.mx_sb_len = static_cast<unsigned char>(sense.size());
  request.dxfer_len = static_cast<unsigned int>(data.size());
  request.dxferp = data.data();
  request.cmdp = cdb.data();
  request.sbp = sense.data();
  request.timeout = kPassThroughTimeoutMs;
  if (::ioctl(fd, SG_IO, &request) != 0 || (request.info & SG_INFO_OK_MASK) != SG_INFO_OK) return std::nullopt;
  return IdentifyFromDeviceBytes(data);
}

std::optional<IdentifyWords> Answered(std::optional<IdentifyWords> words) {
  if (words && IsEmptyIdentify(*words)) return std::nullopt;
  return words;
}

// IDENTIFY PACKET DEVICE answers where the drive is a packet (ATAPI) device.
std::optional<IdentifyWords> AskAtaIdentity(int fd) {
  if (std::optional<IdentifyWords> words = Answered(AskHdioIdentity(fd))) return words;
  for (unsigned char command : {kIdentifyDevice, kIdentifyPacketDevice}) {
    if (std::optional<IdentifyWords> words = Answered(AskPassThroughIdentity(fd, command))) return words;
  }
  return std::nullopt;
}

std::string ReadText(const std::string& path) { return ReadAttribute(path).value_or(std::string()); }

std::string FirstKnown(std::initializer_list<std::string> texts) {
  for (const std::string& text : texts) {
    if (!text.empty()) return text;
  }
  return {};
}

}  // namespace

std::vector<std::string> ListWholeDisks(const MachineRoots& roots) {
  std::vector<std::string> disks;
  std::error_code ec;
  for (std::filesystem::directory_iterator entry(roots.sys + "/block", ec), end; !ec && entry != end;
       entry.increment(ec)) {
    const std::string folder = entry->path().string();
    std::error_code missing;
    if (!std::filesystem::exists(folder + "/device", missing) || IsOpticalDrive(folder)) continue;
    disks.push_back(entry->path().filename().string());
  }
  std::sort(disks.begin(), disks.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return disks;
}

std::optional<KernelDiskReport> ReadKernelDiskReport(const MachineRoots& roots, const std::string& disk) {
  const std::string folder = BlockFolder(roots, disk);
  KernelDiskReport report;
  report.serial = FirstKnown({ReadText(folder + "/serial"), ReadText(folder + "/device/serial"),
                              SerialFromVpdPage(ReadMachineFile(folder + "/device/vpd_pg80").value_or(""))});
  report.model = ReadText(folder + "/device/model");
  if (report.serial.empty() && report.model.empty()) return std::nullopt;
  report.firmware = FirstKnown({ReadText(folder + "/device/firmware_rev"), ReadText(folder + "/device/rev")});
  const std::string size = ReadText(folder + "/size");
  std::from_chars(size.data(), size.data() + size.size(), report.sectors);
  report.removable = ReadText(folder + "/removable") == "1";
  return report;
}

std::optional<IdentifyWords> AskDiskIdentity(const MachineRoots& roots, const std::string& disk) {
  // Read access is enough for IDENTIFY; no blocking on a drive without a medium.
  const int fd = ::open(DevicePath(roots, disk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    std::optional<IdentifyWords> words = AskAtaIdentity(fd);
    ::close(fd);
    if (words) return words;
  }
  // What sysfs reports needs no access to the device itself.
  if (std::optional<KernelDiskReport> report = ReadKernelDiskReport(roots, disk)) {
    return IdentifyFromKernelReport(*report);
  }
  return std::nullopt;
}

}  // namespace probes
