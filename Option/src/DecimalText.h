#pragma once
// Numbers in the configuration file: written as decimal text, read the way the
// C library's atoi reads (leading blanks and a sign, stops at the first
// non-digit, no digits give 0); values beyond the 32-bit range clamp to it
// instead of overflowing.

#include <cstdint>
#include <string>

namespace decimal {

std::int32_t Parse(const std::string& text);
std::string Format(std::int64_t value);

}  // namespace decimal
