#pragma once
// Little-endian fields of the .xls file formats, read from bytes the caller
// has checked to be there.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace sheet {

inline std::uint16_t Le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(bytes, at)) | static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16;
}

inline std::uint64_t Le64(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint64_t>(Le32(bytes, at)) | static_cast<std::uint64_t>(Le32(bytes, at + 4)) << 32;
}

inline double LeDouble(std::string_view bytes, std::size_t at) {
  const std::uint64_t bits = Le64(bytes, at);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace sheet
