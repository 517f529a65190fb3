#include "platform/XmlGuard.h"

namespace platform {
namespace {

// Index just past `end` searched from `from`, or the text's size.
std::size_t Past(std::string_view text, std::size_t from, std::string_view end) {
  const std::size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

// Index of the ">" ending a start tag that begins at `from`, quotes skipped;
// the text's size when there is none.
std::size_t EndOfStartTag(std::string_view text, std::size_t from) {
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return text.size();
}

}  // namespace

bool XmlMarkupScanner::Next(XmlMarkup& markup) {
  const std::size_t open = m_text.find('<', m_at);
  if (open == std::string_view::npos || open + 1 >= m_text.size()) {
    m_at = m_text.size();
    return false;
  }
  const std::string_view rest = m_text.substr(open);
  markup.begin = open;
  markup.kind = XmlMarkup::kOther;
  if (rest.starts_with("<!--")) {
    markup.end = Past(m_text, open + 4, "-->");
  } else if (rest.starts_with("<![CDATA[")) {
    markup.end = Past(m_text, open + 9, "]]>");
  } else if (rest.starts_with("<?")) {
    markup.end = Past(m_text, open + 2, "?>");
  } else if (rest[1] == '/') {
    markup.kind = XmlMarkup::kEndTag;
    markup.end = Past(m_text, open + 2, ">");
  } else if (StartsXmlElementName(static_cast<unsigned char>(rest[1]))) {
    const std::size_t close = EndOfStartTag(m_text, open + 1);
    const bool empty = close < m_text.size() && m_text[close - 1] == '/';
    markup.kind = empty ? XmlMarkup::kEmptyTag : XmlMarkup::kStartTag;
    markup.end = close < m_text.size() ? close + 1 : m_text.size();
  } else {
    markup.end = Past(m_text, open + 1, ">");  // "<!DOCTYPE ...>" and other unknown nodes
  }
  m_at = markup.end;
  return true;
}

bool XmlWithinLimits(std::string_view text, const XmlLimits& limits) {
  if (text.size() > limits.maxBytes) return false;
  int depth = 0;
  XmlMarkupScanner scanner(text);
  XmlMarkup markup;
  while (scanner.Next(markup)) {
    if (markup.kind == XmlMarkup::kStartTag) {
      if (++depth > limits.maxDepth) return false;
    } else if (markup.kind == XmlMarkup::kEndTag && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace platform
