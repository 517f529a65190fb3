#include "DiskInfo.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "DiskDevices.h"
#include "MachineFiles.h"

namespace {

constexpr int kDrivesAsked = 4;
constexpr std::string_view kControllers[] = {"Primary Controller", "Secondary Controller", "Tertiary Controller",
                                             "Quaternary Controller"};
constexpr std::string_view kPositions[] = {"Master drive", "Slave drive"};

template <size_t N>
CString NameAt(const std::string_view (&names)[N], int index) {
  return (index >= 0 && index < static_cast<int>(N)) ? CString(names[index]) : CString();
}

CString FieldText(std::span<const WORD, 256> words, probes::IdentifyField field) {
  return CDiskInfo::IdentifyString(words, field.firstWord, field.firstWord + field.characters / 2 - 1);
}

}  // namespace

CDiskInfo::CDiskInfo() : CDiskInfo(probes::MachineRoots{}) {}

CDiskInfo::CDiskInfo(const probes::MachineRoots& roots) {
  ReadPhysicalDriveSmart(roots);
  m_serial = probes::TrimWhiteSpace(m_serial);
}

bool CDiskInfo::ReadPhysicalDriveSmart(const probes::MachineRoots& roots) {
  bool answered = false;
  const std::vector<std::string> disks = probes::ListWholeDisks(roots);
  for (int drive = 0; drive < kDrivesAsked && drive < static_cast<int>(disks.size()); ++drive) {
    if (std::optional<probes::IdentifyWords> words = probes::AskDiskIdentity(roots, disks[drive])) {
      ParseIdentify(*words, drive);
      answered = true;
    }
  }
  return answered;
}

void CDiskInfo::ParseIdentify(std::span<const WORD, 256> words, int drive) {
  m_controller = NameAt(kControllers, drive < 0 ? -1 : drive / 2);
  m_position = NameAt(kPositions, drive < 0 ? -1 : drive % 2);

  m_model = FieldText(words, probes::kModelField);
  m_serial = FieldText(words, probes::kSerialField);
  m_firmware = FieldText(words, probes::kFirmwareField);

  char text[32];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(words[21]) * 512u);
  m_bufferSize = text;

  if (words[0] & 0x0080) {
    m_driveType = "Removable";
  } else if (words[0] & 0x0040) {
    m_driveType = "Fixed";
  } else {
    m_driveType = "Unknown";
  }

  std::uint64_t sectors = 0;
  if (words[83] & 0x0400) {  // 48-bit addressing: words 100 (low) to 103 (high)
    for (int i = 3; i >= 0; --i) sectors = (sectors << 16) | words[static_cast<size_t>(100 + i)];
  } else {
    sectors = static_cast<std::uint64_t>(words[61]) * 65536u + words[60];
  }
  // Printed as Windows' signed 64-bit "%I64d" of the product: a block claiming
  // more than 2^63 bytes shows the same (negative) text it did there.
  std::snprintf(text, sizeof text, "%" PRId64, static_cast<std::int64_t>(sectors * 512u));
  m_capacity = text;
}

CString CDiskInfo::IdentifyString(std::span<const WORD> words, int first, int last) {
  CString text;
  const int lastInside = std::min(last, static_cast<int>(words.size()) - 1);
  for (int index = std::max(first, 0); index <= lastInside; ++index) {
    const WORD word = words[static_cast<size_t>(index)];
    text.push_back(static_cast<char>(word >> 8));
    text.push_back(static_cast<char>(word & 0xFF));
  }
  // The text is a C string: a NUL padding byte ends it.
  text.resize(std::string_view(text.c_str()).size());
  while (text.size() > 1 && text.back() == ' ') text.pop_back();
  return text;
}
