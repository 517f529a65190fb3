#include "LogText.h"

#include <cctype>
#include <cstdio>

namespace {

constexpr std::string_view kMask = "***";

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || c == '_' || c == '-' || c == '.' || byte >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsSidAt(std::string_view text, size_t at) {
  return at + 3 <= text.size() && Lower(text[at]) == 's' && Lower(text[at + 1]) == 'i' && Lower(text[at + 2]) == 'd';
}

// The end of an element name that starts at `at` and is "sid" after an
// optional "prefix:", or npos when the name there is another one.
size_t SidNameEnd(std::string_view text, size_t at) {
  size_t name = at;
  size_t end = at;
  while (end < text.size() && (IsNameByte(text[end]) || text[end] == ':')) {
    if (text[end] == ':') name = end + 1;
    ++end;
  }
  return end - name == 3 && IsSidAt(text, name) ? end : std::string_view::npos;
}

// Where the start tag of a sid element with content begins at or after
// `from`, and where its content starts; npos when there is none.
size_t FindSidContent(std::string_view text, size_t from, size_t* contentStart) {
  for (size_t open = text.find('<', from); open != std::string_view::npos; open = text.find('<', open + 1)) {
    const size_t nameEnd = SidNameEnd(text, open + 1);
    if (nameEnd == std::string_view::npos) continue;
    if (nameEnd < text.size() && text[nameEnd] != '>' && text[nameEnd] != '/' && !IsBlank(text[nameEnd])) continue;
    const size_t close = text.find('>', nameEnd);
    if (close == std::string_view::npos) {
      // A start tag cut short: its attributes could still hold the id.
      *contentStart = nameEnd;
      return open;
    }
    if (text[close - 1] == '/') continue;  // <sid/> has no content
    *contentStart = close + 1;
    return open;
  }
  return std::string_view::npos;
}

// Where the end tag of a sid element begins at or after `from`, or npos.
size_t FindSidEnd(std::string_view text, size_t from) {
  for (size_t open = text.find("</", from); open != std::string_view::npos; open = text.find("</", open + 2)) {
    size_t end = SidNameEnd(text, open + 2);
    if (end == std::string_view::npos) continue;
    while (end < text.size() && IsBlank(text[end])) ++end;
    if (end < text.size() && text[end] == '>') return open;
  }
  return std::string_view::npos;
}

std::string MaskSidElements(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  size_t from = 0;
  size_t contentStart = 0;
  while (FindSidContent(text, from, &contentStart) != std::string_view::npos) {
    masked.append(text.substr(from, contentStart - from));
    masked.append(kMask);
    const size_t end = FindSidEnd(text, contentStart);
    from = end == std::string_view::npos ? text.size() : end;
  }
  masked.append(text.substr(from));
  return masked;
}

bool EndsSidValue(char c) { return c == '&' || c == '#' || c == '"' || c == '\'' || c == '<' || IsBlank(c); }

std::string MaskSidParameters(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  size_t from = 0;
  for (size_t at = 0; at + 4 <= text.size(); ++at) {
    if (!IsSidAt(text, at) || text[at + 3] != '=') continue;
    if (at > 0 && (IsNameByte(text[at - 1]) || text[at - 1] == ':')) continue;  // "basid=" is another name
    size_t start = at + 4;
    size_t end = start;
    if (start < text.size() && (text[start] == '"' || text[start] == '\'')) {
      // An attribute or a quoted value: up to its closing quote.
      const size_t quote = text.find(text[start], start + 1);
      ++start;
      end = quote == std::string_view::npos ? text.size() : quote;
    } else {
      while (end < text.size() && !EndsSidValue(text[end])) ++end;
    }
    if (end == start) continue;
    masked.append(text.substr(from, start - from));
    masked.append(kMask);
    from = end;
    at = end - 1;
  }
  masked.append(text.substr(from));
  return masked;
}

}  // namespace

std::string MaskSessionIds(std::string_view text) { return MaskSidParameters(MaskSidElements(text)); }

std::string EscapeControlBytes(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped.push_back(c);
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      escaped += hex;
    }
  }
  return escaped;
}
