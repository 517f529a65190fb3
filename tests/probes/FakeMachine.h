#pragma once
// A sysfs tree and device folder in a temporary folder, shaped as the kernel
// shows disks and firmware tables, for the probes to read instead of the
// machine's own.

#include <filesystem>
#include <string>

#include "MachineRoots.h"
#include "WorkFolder.h"

namespace probes_test {

struct FakeDisk {
  std::string name;
  std::string blockSerial;   // <block>/serial, as virtio shows it
  std::string deviceSerial;  // <block>/device/serial, as NVMe shows it
  std::string vpdSerialPage; // <block>/device/vpd_pg80, as SCSI shows it
  std::string model;
  std::string firmwareRev;  // NVMe
  std::string rev;          // SCSI
  std::string sectors = "2097152";
  std::string removable = "0";
  std::string scsiType;          // <block>/device/type
  bool backedByDevice = true;    // has <block>/device
  bool openable = true;          // has its node in the device folder
};

class FakeMachine {
 public:
  FakeMachine() {
    std::filesystem::create_directories(m_folder.path() / "sys" / "block");
    std::filesystem::create_directories(m_folder.path() / "dev");
  }

  probes::MachineRoots roots() const {
    return {(m_folder.path() / "sys").string(), (m_folder.path() / "dev").string()};
  }

  void AddDisk(const FakeDisk& disk) {
    const std::filesystem::path block = m_folder.path() / "sys" / "block" / disk.name;
    std::filesystem::create_directories(block);
    WriteIfGiven(block / "serial", disk.blockSerial);
    WriteIfGiven(block / "size", disk.sectors + "\n");
    WriteIfGiven(block / "removable", disk.removable + "\n");
    if (disk.backedByDevice) {
      const std::filesystem::path device = block / "device";
      std::filesystem::create_directories(device);
      WriteIfGiven(device / "serial", disk.deviceSerial);
      WriteIfGiven(device / "vpd_pg80", disk.vpdSerialPage);
      WriteIfGiven(device / "model", disk.model);
      WriteIfGiven(device / "firmware_rev", disk.firmwareRev);
      WriteIfGiven(device / "rev", disk.rev);
      WriteIfGiven(device / "type", disk.scsiType);
    }
    if (disk.openable) {
      std::string node = disk.name;
      for (char& c : node) c = (c == '!') ? '/' : c;
      const std::filesystem::path nodePath = m_folder.path() / "dev" / node;
      std::filesystem::create_directories(nodePath.parent_path());
      testing_support::WriteFileBytes(nodePath, "");
    }
  }

  // The firmware tables' board serial file, exactly as given.
  void SetBoardSerialFile(const std::string& bytes) {
    const std::filesystem::path dmi = m_folder.path() / "sys" / "class" / "dmi" / "id";
    std::filesystem::create_directories(dmi);
    testing_support::WriteFileBytes(dmi / "board_serial", bytes);
  }

  // A board serial this process cannot read: a folder where the file belongs.
  void MakeBoardSerialUnreadable() {
    std::filesystem::create_directories(m_folder.path() / "sys" / "class" / "dmi" / "id" / "board_serial");
  }

 private:
  static void WriteIfGiven(const std::filesystem::path& file, const std::string& bytes) {
    if (!bytes.empty()) testing_support::WriteFileBytes(file, bytes);
  }

  testing_support::WorkFolder m_folder;
};

}  // namespace probes_test
