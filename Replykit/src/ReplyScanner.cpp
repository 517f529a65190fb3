#include "ReplyScanner.h"

#include <algorithm>
#include <cctype>

namespace replykit {
namespace {

constexpr std::string_view kRoot = "reply";

class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) {}

  bool AtEnd() const { return m_pos >= m_text.size(); }
  bool StartsWith(std::string_view what) const { return m_text.substr(m_pos).starts_with(what); }
  void Skip(std::size_t count) { m_pos = std::min(m_text.size(), m_pos + count); }
  char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(m_text[m_pos])) ++m_pos;
  }
  // Moves past the next `end`; false (at the end) when there is none.
  bool SkipPast(std::string_view end) {
    const std::size_t found = m_text.find(end, m_pos);
    if (found == std::string_view::npos) {
      m_pos = m_text.size();
      return false;
    }
    m_pos = found + end.size();
    return true;
  }
  // Declarations, processing instructions and comments between elements.
  bool SkipMisc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<?")) {
        if (!SkipPast("?>")) return false;
      } else if (StartsWith("<!--")) {
        if (!SkipPast("-->")) return false;
      } else {
        return true;
      }
    }
  }
  std::string_view Name() {
    const std::size_t start = m_pos;
    while (!AtEnd() && IsNameChar(m_text[m_pos])) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }
  // After an element's name: skips the attributes up to ">" or "/>".
  // Sets `empty` for "/>". False when the tag never ends.
  bool FinishStartTag(bool& empty) {
    char quote = 0;
    for (; !AtEnd(); ++m_pos) {
      const char c = m_text[m_pos];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        empty = m_pos > 0 && m_text[m_pos - 1] == '/';
        ++m_pos;
        return true;
      } else if (c == '<') {
        return false;
      }
    }
    return false;
  }
  std::string_view TextUntilTag() {
    const std::size_t start = m_pos;
    const std::size_t found = m_text.find('<', m_pos);
    m_pos = found == std::string_view::npos ? m_text.size() : found;
    return m_text.substr(start, m_pos - start);
  }

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsNameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':' || u >= 0x80;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

// The five predefined entities and ASCII character references; nullopt for
// any other reference.
std::optional<std::string> DecodeText(std::string_view raw) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '&') {
      out += raw[i++];
      continue;
    }
    const std::size_t semicolon = raw.find(';', i);
    if (semicolon == std::string_view::npos || semicolon - i > 8) return std::nullopt;
    const std::string_view entity = raw.substr(i, semicolon - i + 1);
    bool known = false;
    for (const auto& [name, value] : kNamed) {
      if (entity == name) {
        out += value;
        known = true;
      }
    }
    if (!known && entity.size() > 3 && entity[1] == '#') {
      const bool hex = entity[2] == 'x' || entity[2] == 'X';
      const std::string_view digits = entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3));
      unsigned value = 0;
      bool valid = !digits.empty();
      for (const char d : digits) {
        const auto u = static_cast<unsigned char>(d);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u)) valid = false;
        if (valid) value = value * (hex ? 16 : 10) + (std::isdigit(u) ? d - '0' : (std::tolower(u) - 'a' + 10));
      }
      if (!valid || value == 0 || value > 0x7F) return std::nullopt;
      out += static_cast<char>(value);
      known = true;
    }
    if (!known) return std::nullopt;
    i = semicolon + 1;
  }
  return out;
}

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    if (!Cursor::IsSpace(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> ReplyFields::First(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return value;
  }
  return std::nullopt;
}

std::optional<ReplyFields> ScanReply(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Cursor cursor(text);
  if (!cursor.SkipMisc() || !cursor.StartsWith("<")) return std::nullopt;
  cursor.Skip(1);
  if (cursor.Name() != kRoot) return std::nullopt;
  bool rootEmpty = false;
  if (!cursor.FinishStartTag(rootEmpty)) return std::nullopt;

  ReplyFields reply;
  bool closed = rootEmpty;
  while (!closed) {
    if (!IsBlank(cursor.TextUntilTag()) || !cursor.SkipMisc() || cursor.AtEnd()) return std::nullopt;
    if (cursor.StartsWith("</")) {
      cursor.Skip(2);
      if (cursor.Name() != kRoot) return std::nullopt;
      cursor.SkipSpace();
      if (cursor.Peek() != '>') return std::nullopt;
      cursor.Skip(1);
      closed = true;
      break;
    }
    if (!cursor.StartsWith("<")) return std::nullopt;
    cursor.Skip(1);
    const std::string name(cursor.Name());
    bool empty = false;
    if (name.empty() || !cursor.FinishStartTag(empty)) return std::nullopt;
    std::string value;
    if (!empty) {
      const auto decoded = DecodeText(cursor.TextUntilTag());
      if (!decoded || !cursor.StartsWith("</")) return std::nullopt;  // nested markup is not ours
      cursor.Skip(2);
      if (cursor.Name() != name) return std::nullopt;
      cursor.SkipSpace();
      if (cursor.Peek() != '>') return std::nullopt;
      cursor.Skip(1);
      value = *decoded;
    }
    reply.fields.emplace_back(name, std::move(value));
  }
  // Only blanks, comments and declarations may follow the root.
  if (!cursor.SkipMisc() || !cursor.AtEnd()) return std::nullopt;
  return reply;
}

}  // namespace replykit
