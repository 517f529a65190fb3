#include "DiskIdentify.h"

#include <algorithm>
#include <bit>

namespace probes {
namespace {

WORD SwapBytes(WORD word) { return static_cast<WORD>((word << 8) | (word >> 8)); }

void SwapFieldBytes(IdentifyWords& words, IdentifyField field) {
  for (int i = 0; i < field.characters / 2; ++i) {
    WORD& word = words[static_cast<size_t>(field.firstWord + i)];
    word = SwapBytes(word);
  }
}

// NUL after the text ends it, so a text the kernel does not know stays empty
// (blank padding would read as one blank).
void PutText(IdentifyWords& words, IdentifyField field, std::string_view text) {
  for (int i = 0; i < field.characters; ++i) {
    const size_t at = static_cast<size_t>(i);
    const auto byte = static_cast<std::uint8_t>(at < text.size() ? text[at] : '\0');
    WORD& word = words[static_cast<size_t>(field.firstWord + i / 2)];
    word = (i % 2 == 0) ? static_cast<WORD>((word & 0x00FF) | (byte << 8)) : static_cast<WORD>((word & 0xFF00) | byte);
  }
}

constexpr WORD kRemovable = 0x0080;      // word 0 bit 7
constexpr WORD kFixed = 0x0040;          // word 0 bit 6
constexpr WORD kLba48Supported = 0x0400;  // word 83 bit 10
constexpr std::uint64_t kLba28Max = 0x0FFFFFFF;

}  // namespace

IdentifyWords IdentifyFromDeviceBytes(std::span<const std::uint8_t, 512> bytes) {
  IdentifyWords words{};
  for (size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<WORD>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return words;
}

IdentifyWords IdentifyFromHdio(std::span<const WORD, 256> hdio) {
  IdentifyWords words{};
  std::copy(hdio.begin(), hdio.end(), words.begin());
  // Reading order in memory means the first character sits in the low byte of
  // a host-order word on this little-endian layout; IDENTIFY has it high.
  if constexpr (std::endian::native == std::endian::little) {
    for (IdentifyField field : {kSerialField, kFirmwareField, kModelField}) SwapFieldBytes(words, field);
  }
  return words;
}

IdentifyWords IdentifyFromKernelReport(const KernelDiskReport& report) {
  IdentifyWords words{};
  words[0] = report.removable ? kRemovable : kFixed;
  PutText(words, kSerialField, report.serial);
  PutText(words, kFirmwareField, report.firmware);
  PutText(words, kModelField, report.model);
  const std::uint64_t lba28 = std::min(report.sectors, kLba28Max);
  words[60] = static_cast<WORD>(lba28 & 0xFFFF);
  words[61] = static_cast<WORD>(lba28 >> 16);
  words[83] = kLba48Supported;
  for (int i = 0; i < 4; ++i) words[static_cast<size_t>(100 + i)] = static_cast<WORD>(report.sectors >> (16 * i));
  return words;
}

std::string SerialFromVpdPage(std::string_view page) {
  constexpr size_t kHeader = 4;
  if (page.size() < kHeader || static_cast<std::uint8_t>(page[1]) != 0x80) return {};
  const size_t length = (static_cast<size_t>(static_cast<std::uint8_t>(page[2])) << 8) |
                        static_cast<std::uint8_t>(page[3]);
  return std::string(page.substr(kHeader, length));
}

bool IsEmptyIdentify(const IdentifyWords& words) {
  return std::all_of(words.begin(), words.end(), [](WORD word) { return word == 0; });
}

}  // namespace probes
