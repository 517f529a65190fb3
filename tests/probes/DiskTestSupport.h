#pragma once
// Helpers for the disk tests: IDENTIFY blocks built as a drive builds them, and
// all texts of a CDiskInfo compared at once.

#include <array>
#include <ostream>
#include <string_view>

#include "DiskInfo.h"
#include "platform/WinTypes.h"

namespace probes_test {

using Words = std::array<WORD, 256>;

// Text laid in as a drive lays it: two characters a word, the first in the high byte.
inline void PutIdentifyText(Words& words, int firstWord, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    WORD& word = words[static_cast<size_t>(firstWord) + i / 2];
    const auto byte = static_cast<unsigned char>(text[i]);
    word = (i % 2 == 0) ? static_cast<WORD>((word & 0x00FF) | (byte << 8)) : static_cast<WORD>((word & 0xFF00) | byte);
  }
}

// Every text of a CDiskInfo, in the class's order.
struct DiskTexts {
  CString model, serial, firmware, capacity, bufferSize, driveType, controller, position;
  bool operator==(const DiskTexts&) const = default;
};

inline DiskTexts TextsOf(const CDiskInfo& info) {
  return {info.m_model,     info.m_serial,    info.m_firmware,   info.m_capacity,
          info.m_bufferSize, info.m_driveType, info.m_controller, info.m_position};
}

inline void PrintTo(const DiskTexts& t, std::ostream* out) {
  *out << "{model \"" << t.model << "\", serial \"" << t.serial << "\", firmware \"" << t.firmware
       << "\", capacity \"" << t.capacity << "\", buffer \"" << t.bufferSize << "\", " << t.driveType << ", "
       << t.controller << ", " << t.position << "}";
}

// A CDiskInfo that found no disk, to parse blocks into.
inline CDiskInfo WithoutDisks() { return CDiskInfo(probes::MachineRoots{"/nonexistent", "/nonexistent"}); }

}  // namespace probes_test
