#pragma once
// How one line of the configuration file reads: a section header, an entry
// "key = value", a bare key, or nothing. Searches are code-page-936 aware, so
// a trail byte that equals "[", "]" or "=" is never taken for one.

#include <optional>
#include <string>
#include <string_view>

namespace inifile {

std::string_view Trim(std::string_view text);

// The section name when the line is a header ("" for a header without "]").
std::optional<std::string_view> SectionName(std::string_view line);

struct Entry {
  std::string_view key;
  std::string_view value;
  bool hasValue = false;  // false for a bare key
};

// The entry a non-header line holds; nullopt for a blank line.
std::optional<Entry> ParseEntry(std::string_view line);

// Position of `c` in `text` outside double-byte characters, or npos.
size_t FindByte(std::string_view text, char c, size_t from = 0);

}  // namespace inifile
