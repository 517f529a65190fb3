#include "IniLine.h"

namespace inifile {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A lead byte of a code page 936 double-byte character.
bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

}  // namespace

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

size_t FindByte(std::string_view text, char c, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == c) return i;
    if (IsLeadByte(text[i]) && i + 1 < text.size()) ++i;
  }
  return std::string_view::npos;
}

std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const size_t close = FindByte(text, ']', 1);
  if (close == std::string_view::npos) return std::string_view();
  return Trim(text.substr(1, close - 1));
}

std::optional<Entry> ParseEntry(std::string_view line) {
  const size_t equals = FindByte(line, '=');
  if (equals == std::string_view::npos) {
    const std::string_view key = Trim(line);
    if (key.empty()) return std::nullopt;
    return Entry{key, {}, false};
  }
  return Entry{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), true};
}

}  // namespace inifile
