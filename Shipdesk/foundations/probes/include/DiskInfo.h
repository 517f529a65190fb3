#pragma once
// The identity of the machine's physical disks from their ATA IDENTIFY data.
//
// Construction walks the first four whole disks (the entries of <sys>/block that
// a device backs, CD/DVD drives left out, in name order: sda before sdb before
// sdaa) as drive numbers 0 to 3. A disk is asked for IDENTIFY through
// HDIO_GET_IDENTITY, then an ATA PASS-THROUGH (SG_IO). A disk that speaks no ATA
// (virtio, NVMe, SCSI), or whose device this user may not open, answers with the
// serial, model, firmware and size the kernel reports in sysfs, laid into the
// IDENTIFY fields they belong to; a disk sysfs names neither serial nor model
// for is skipped. Every answering disk overwrites all texts, so they describe
// the last one.

#include <span>

#include "MachineRoots.h"
#include "platform/WinTypes.h"

class CDiskInfo {
 public:
  CDiskInfo();
  explicit CDiskInfo(const probes::MachineRoots& roots);

  // True when at least one drive answered.
  bool ReadPhysicalDriveSmart(const probes::MachineRoots& roots);

  // Fills every text from one drive's 256 IDENTIFY words; pure.
  void ParseIdentify(std::span<const WORD, 256> words, int drive);

  // The characters of words first to last (high byte first), up to the first
  // NUL, trailing blanks cut but never the first character. Indexes outside
  // the words are left out.
  static CString IdentifyString(std::span<const WORD> words, int first, int last);

  CString m_model;
  CString m_serial;
  CString m_firmware;
  CString m_capacity;
  CString m_bufferSize;
  CString m_driveType;
  CString m_controller;
  CString m_position;
};
