#pragma once
// How much of a message's texts a window shows. The store keeps every text
// whole; the tip, the record dialog and the host's pop-up show at most this
// much of it, so a megabyte title without a blank costs a screen's worth of
// layout, not minutes. One rule for all of them, used on both sides of the
// library boundary (header only).

#include <cstddef>
#include <string>
#include <string_view>

namespace newsdesk {

// A title or any other one-line text: far more than a line can show.
inline constexpr std::size_t kDisplayLineBytes = 2048;
// A message body in a text area: far more than a window can show.
inline constexpr std::size_t kDisplayTextBytes = 64 * 1024;

// The start of a code page 936 text that is at most `limit` bytes and ends
// on a whole character (a lead byte 0x81..0xFE always takes the next byte
// with it), followed by "…" when something was cut off.
inline std::string CutForDisplay(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = 0;
  while (end < text.size()) {
    const auto byte = static_cast<unsigned char>(text[end]);
    const std::size_t length = byte >= 0x81 && byte <= 0xFE && end + 1 < text.size() ? 2 : 1;
    if (end + length > limit) break;
    end += length;
  }
  return std::string(text.substr(0, end)) + "\xA1\xAD";  // "…" in code page 936
}

}  // namespace newsdesk
