// CDiskInfo reading a machine made of fixture folders: which disks count, in
// which order, what a disk that speaks no ATA answers, and what is skipped.
// The fixture's device nodes are plain files, so the IDENTIFY requests fail on
// them as on virtio and NVMe disks, and what sysfs reports answers instead.

#include <gtest/gtest.h>

#include "DiskTestSupport.h"
#include "FakeMachine.h"

namespace {

using probes_test::DiskTexts;
using probes_test::FakeDisk;
using probes_test::FakeMachine;

FakeDisk Virtio(const std::string& name, const std::string& serial) {
  FakeDisk disk;
  disk.name = name;
  disk.blockSerial = serial;  // virtio shows no line end
  return disk;
}

FakeDisk Nvme() {
  FakeDisk disk;
  disk.name = "nvme0n1";
  disk.deviceSerial = "S4EWNX0R123456      \n";  // padded as the controller reports it
  disk.model = "Samsung SSD 970 EVO Plus 500GB          \n";
  disk.firmwareRev = "2B2QEXM7\n";
  disk.sectors = "976773168";
  return disk;
}

FakeDisk Scsi() {
  using namespace std::string_literals;
  FakeDisk disk;
  disk.name = "sda";
  disk.vpdSerialPage = "\x00\x80\x00\x0A  ZA1B2C3D"s;
  disk.model = "ST600MM0088     \n";
  disk.rev = "N004\n";
  disk.scsiType = "0\n";
  disk.removable = "1";
  disk.sectors = "1000";
  return disk;
}

FakeDisk WithBlanksAhead() {
  FakeDisk disk;
  disk.name = "sdb";
  disk.deviceSerial = "   WD-WCC4E1234567\n";
  disk.model = "  WDC WD10EZEX\n";
  return disk;
}

// What a disk that speaks no ATA answers, from the places each kind of disk
// shows its identity in sysfs.
TEST(DiskInfoFixtureTest, DiskAnswersWithWhatTheKernelReports) {
  const struct {
    const char* name;
    FakeDisk disk;
    DiskTexts texts;
  } cases[] = {
      {"virtio: serial only", Virtio("vda", "1576633612648713"),
       {"", "1576633612648713", "", "1073741824", "0", "Fixed", "Primary Controller", "Master drive"}},
      {"NVMe: serial, model and firmware", Nvme(),
       {"Samsung SSD 970 EVO Plus 500GB", "S4EWNX0R123456", "2B2QEXM7", "500107862016", "0", "Fixed",
        "Primary Controller", "Master drive"}},
      {"SCSI: serial from VPD page 0x80", Scsi(),
       {"ST600MM0088", "ZA1B2C3D", "N004", "512000", "0", "Removable", "Primary Controller", "Master drive"}},
      {"serial loses leading blanks, model keeps them", WithBlanksAhead(),
       {"  WDC WD10EZEX", "WD-WCC4E1234567", "", "1073741824", "0", "Fixed", "Primary Controller", "Master drive"}},
  };
  for (const auto& c : cases) {
    FakeMachine machine;
    machine.AddDisk(c.disk);
    EXPECT_EQ(probes_test::TextsOf(CDiskInfo(machine.roots())), c.texts) << c.name;
  }
}

FakeDisk Without(FakeDisk disk, bool FakeDisk::*what) {
  disk.*what = false;
  return disk;
}

FakeDisk Optical(const std::string& name, const std::string& serial) {
  FakeDisk disk = Virtio(name, serial);
  disk.scsiType = "5\n";
  return disk;
}

// Which disks count and in which order: drive numbers go to the first four
// whole disks backed by a device, shorter names first; every answering disk
// overwrites the texts, so they describe the last one.
TEST(DiskInfoFixtureTest, WhichDriveTheTextsDescribe) {
  const struct {
    const char* name;
    std::vector<FakeDisk> disks;
    const char* serial;
    const char* controller;
    const char* position;
  } cases[] = {
      {"the last answering drive wins", {Virtio("vda", "FIRST"), Virtio("vdb", "SECOND")}, "SECOND",
       "Primary Controller", "Slave drive"},
      {"a fifth disk is not asked",
       {Virtio("sde", "E"), Virtio("sdc", "C"), Virtio("sda", "A"), Virtio("sdd", "D"), Virtio("sdb", "B")},
       "D", "Secondary Controller", "Slave drive"},
      {"sdaa comes after sdb", {Virtio("sdaa", "AA"), Virtio("sdb", "B"), Virtio("sda", "A")}, "AA",
       "Secondary Controller", "Master drive"},
      {"nvme10n1 comes after nvme2n1", {Virtio("nvme10n1", "TEN"), Virtio("nvme2n1", "TWO")}, "TEN",
       "Primary Controller", "Slave drive"},
      {"virtual disks and optical drives do not count",
       {Without(Virtio("loop0", "LOOP"), &FakeDisk::backedByDevice),
        Without(Virtio("zram0", "ZRAM"), &FakeDisk::backedByDevice), Optical("sr0", "DVD"), Virtio("vda", "DISK")},
       "DISK", "Primary Controller", "Master drive"},
      // sysfs needs no access to the device node (which only root and the disk group may open).
      {"a disk whose device cannot be opened answers from sysfs",
       {Virtio("vda", "OPEN"), Without(Virtio("vdb", "LOCKED"), &FakeDisk::openable)}, "LOCKED",
       "Primary Controller", "Slave drive"},
      {"a disk the kernel knows nothing about does not answer", {Virtio("vda", "KNOWN"), Virtio("vdb", "")},
       "KNOWN", "Primary Controller", "Master drive"},
      {"sysfs writes a slash in a device name as !", {Virtio("cciss!c0d0", "ARRAY")}, "ARRAY",
       "Primary Controller", "Master drive"},
  };
  for (const auto& c : cases) {
    FakeMachine machine;
    for (const FakeDisk& disk : c.disks) machine.AddDisk(disk);
    CDiskInfo info(machine.roots());
    EXPECT_EQ(info.m_serial, c.serial) << c.name;
    EXPECT_EQ(info.m_controller, c.controller) << c.name;
    EXPECT_EQ(info.m_position, c.position) << c.name;
  }
}

TEST(DiskInfoFixtureTest, NoDiskLeavesEveryTextEmpty) {
  const auto expectEmpty = [](const CDiskInfo& info) { EXPECT_EQ(probes_test::TextsOf(info), DiskTexts{}); };
  FakeMachine noDisks;
  CDiskInfo info(noDisks.roots());
  expectEmpty(info);
  EXPECT_FALSE(info.ReadPhysicalDriveSmart(noDisks.roots()));

  FakeMachine unknownDisk;
  unknownDisk.AddDisk(Without(Virtio("vda", ""), &FakeDisk::openable));
  expectEmpty(CDiskInfo(unknownDisk.roots()));

  expectEmpty(CDiskInfo(probes::MachineRoots{"/nonexistent", "/nonexistent"}));
}

}  // namespace
