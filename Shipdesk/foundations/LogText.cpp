#include "LogText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace {

constexpr std::string_view kMask = "***";
// Ids shorter than this could stand in any text by chance.
constexpr std::size_t kShortestRememberedId = 4;
constexpr std::size_t kRememberedIds = 8;
constexpr std::size_t kLongestRememberedId = 4096;

std::mutex g_idLock;
std::deque<std::string> g_ids;  // under g_idLock; the newest last

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsNameByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || c == '_' || c == '-' || c == '.' || byte >= 0x80;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsSidAt(std::string_view text, size_t at) {
  return at + 3 <= text.size() && Lower(text[at]) == 's' && Lower(text[at + 1]) == 'i' && Lower(text[at + 2]) == 'd';
}

// Whether `text` holds `part` at `at`, letters in any case.
bool HasAt(std::string_view text, size_t at, std::string_view part) {
  if (at > text.size() || text.size() - at < part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    if (Lower(text[at + i]) != Lower(part[i])) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// --- Remembered ids ---------------------------------------------------------

// Where one byte of an id ends when it starts at `at`, for each encoding a
// line may write it in; none when another byte stands there.
std::vector<size_t> MatchIdByte(std::string_view text, size_t at, char byte) {
  std::vector<size_t> ends;
  if (at >= text.size()) return ends;
  if (text[at] == byte) ends.push_back(at + 1);
  if (text[at] == '%' && at + 2 < text.size()) {
    const int high = HexValue(text[at + 1]);
    const int low = HexValue(text[at + 2]);
    if (high >= 0 && low >= 0 && static_cast<char>(high * 16 + low) == byte) ends.push_back(at + 3);
  }
  if (byte == ' ' && text[at] == '+') ends.push_back(at + 1);
  static constexpr struct {
    char byte;
    std::string_view written;
  } kEscapes[] = {{'&', "&amp;"}, {'<', "&lt;"},  {'>', "&gt;"},   {'"', "&quot;"},
                  {'\'', "&#39;"}, {'"', "\\\""}, {'\\', "\\\\"}, {'/', "\\/"}};
  for (const auto& escape : kEscapes) {
    if (escape.byte == byte && HasAt(text, at, escape.written)) ends.push_back(at + escape.written.size());
  }
  return ends;
}

// Where the id ends when it starts at `at` (the longest way it can be read
// there), or npos. A byte may be written more than one way ("&" or "&amp;"),
// so every way is followed at once.
size_t MatchIdAt(std::string_view text, size_t at, std::string_view id) {
  std::vector<size_t> ends{at};
  std::vector<size_t> next;
  for (char byte : id) {
    next.clear();
    for (size_t from : ends) {
      for (size_t end : MatchIdByte(text, from, byte)) {
        if (std::find(next.begin(), next.end(), end) == next.end()) next.push_back(end);
      }
    }
    if (next.empty()) return std::string_view::npos;
    ends.swap(next);
  }
  return *std::max_element(ends.begin(), ends.end());
}

std::string MaskRememberedIds(std::string_view text) {
  std::vector<std::string> ids;
  {
    std::lock_guard guard(g_idLock);
    ids.assign(g_ids.rbegin(), g_ids.rend());
  }
  std::string masked(text);
  for (const std::string& id : ids) {
    std::string next;
    size_t from = 0;
    for (size_t at = 0; at < masked.size(); ++at) {
      // Only these can start the id in one of its encodings.
      const char c = masked[at];
      if (c != id[0] && c != '%' && c != '+' && c != '&' && c != '\\') continue;
      const size_t end = MatchIdAt(masked, at, id);
      if (end == std::string_view::npos) continue;
      next.append(masked, from, at - from);
      next.append(kMask);
      from = end;
      at = end - 1;
    }
    if (from == 0) continue;
    next.append(masked, from, std::string::npos);
    masked = std::move(next);
  }
  return masked;
}

// --- sid elements -------------------------------------------------------------

// An element written as markup, or HTML-escaped inside other text.
struct Markup {
  std::string_view open;     // "<"
  std::string_view close;    // ">"
  std::string_view endOpen;  // "</"
};
constexpr Markup kPlainMarkup{"<", ">", "</"};
constexpr Markup kEscapedMarkup{"&lt;", "&gt;", "&lt;/"};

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
size_t FindSidContent(std::string_view text, size_t from, const Markup& markup, size_t* contentStart) {
  for (size_t open = text.find(markup.open, from); open != std::string_view::npos;
       open = text.find(markup.open, open + 1)) {
    const size_t nameEnd = SidNameEnd(text, open + markup.open.size());
    if (nameEnd == std::string_view::npos) continue;
    if (nameEnd < text.size() && !HasAt(text, nameEnd, markup.close) && text[nameEnd] != '/' &&
        !IsBlank(text[nameEnd])) {
      continue;
    }
    const size_t close = text.find(markup.close, nameEnd);
    if (close == std::string_view::npos) {
      // A start tag cut short: its attributes could still hold the id.
      *contentStart = nameEnd;
      return open;
    }
    if (text[close - 1] == '/') continue;  // <sid/> has no content
    *contentStart = close + markup.close.size();
    return open;
  }
  return std::string_view::npos;
}

// Where the end tag of a sid element begins at or after `from`, or npos.
size_t FindSidEnd(std::string_view text, size_t from, const Markup& markup) {
  for (size_t open = text.find(markup.endOpen, from); open != std::string_view::npos;
       open = text.find(markup.endOpen, open + 1)) {
    size_t end = SidNameEnd(text, open + markup.endOpen.size());
    if (end == std::string_view::npos) continue;
    while (end < text.size() && IsBlank(text[end])) ++end;
    if (HasAt(text, end, markup.close)) return open;
  }
  return std::string_view::npos;
}

std::string MaskSidElements(std::string_view text, const Markup& markup) {
  std::string masked;
  masked.reserve(text.size());
  size_t from = 0;
  size_t contentStart = 0;
  while (FindSidContent(text, from, markup, &contentStart) != std::string_view::npos) {
    masked.append(text.substr(from, contentStart - from));
    masked.append(kMask);
    const size_t end = FindSidEnd(text, contentStart, markup);
    from = end == std::string_view::npos ? text.size() : end;
  }
  masked.append(text.substr(from));
  return masked;
}

// --- values given to a sid name ---------------------------------------------------

// Where a separator between the name and its value ends, or npos.
size_t SeparatorEnd(std::string_view text, size_t at) {
  if (at < text.size() && (text[at] == '=' || text[at] == ':')) return at + 1;
  for (std::string_view encoded : {"%3D", "%3A"}) {
    if (HasAt(text, at, encoded)) return at + encoded.size();
  }
  return std::string_view::npos;
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

// The quote a quoted value starts with at `at`, or empty.
std::string_view QuoteAt(std::string_view text, size_t at) {
  for (std::string_view quote : {"\\\"", "&quot;", "\"", "'"}) {
    if (HasAt(text, at, quote)) return quote;
  }
  return {};
}

bool EndsBareValue(std::string_view text, size_t at) {
  const char c = text[at];
  if (c == '&' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' || c == ',' || c == ';' || c == '}' ||
      c == ']' || c == ')' || c == '\\' || IsBlank(c)) {
    return true;
  }
  for (std::string_view encoded : {"%26", "%23", "%20", "%22"}) {
    if (HasAt(text, at, encoded)) return true;
  }
  return false;
}

std::string MaskSidParameters(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  size_t from = 0;
  for (size_t at = 0; at + 4 <= text.size(); ++at) {
    if (!IsSidAt(text, at)) continue;
    // "basid=" is another name; "%3Fsid%3D" is "?sid=" encoded.
    const bool afterEncodedByte =
        at >= 3 && text[at - 3] == '%' && HexValue(text[at - 2]) >= 0 && HexValue(text[at - 1]) >= 0;
    if (at > 0 && IsNameByte(text[at - 1]) && !afterEncodedByte) continue;
    size_t next = at + 3;
    // A quoted name ("sid": in JSON) ends with its quote.
    if (at > 0 && (text[at - 1] == '"' || text[at - 1] == '\'') && next < text.size() && text[next] == text[at - 1]) {
      ++next;
    } else if (at > 1 && text[at - 2] == '\\' && HasAt(text, next, "\\\"")) {
      next += 2;  // \"sid\": in JSON inside a string
    }
    next = SeparatorEnd(text, SkipBlanks(text, next));
    if (next == std::string_view::npos) continue;
    size_t start = SkipBlanks(text, next);
    size_t end = start;
    if (const std::string_view quote = QuoteAt(text, start); !quote.empty()) {
      start += quote.size();
      const size_t closing = text.find(quote, start);
      end = closing == std::string_view::npos ? text.size() : closing;
    } else {
      while (end < text.size() && !EndsBareValue(text, end)) ++end;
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

std::string MaskSessionIds(std::string_view text) {
  const std::string known = MaskRememberedIds(text);
  return MaskSidParameters(MaskSidElements(MaskSidElements(known, kPlainMarkup), kEscapedMarkup));
}

void RememberSessionId(std::string_view id) {
  if (id.size() < kShortestRememberedId || id.size() > kLongestRememberedId) return;
  std::lock_guard guard(g_idLock);
  for (const std::string& known : g_ids) {
    if (known == id) return;
  }
  g_ids.emplace_back(id);
  if (g_ids.size() > kRememberedIds) g_ids.pop_front();
}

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
