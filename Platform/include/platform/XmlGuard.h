#pragma once
// The one gate every XML text from outside passes before TinyXML sees it.
// TinyXML parses recursively, one stack frame per nesting level, so a reply
// of a few hundred kilobytes of nested elements overflows the stack; the
// gate refuses texts nested deeper or larger than the caller allows.

#include <cstddef>
#include <string_view>

#include "platform/PlatformExport.h"

namespace platform {

struct XmlLimits {
  std::size_t maxBytes = 16u << 20;  // replies; sheets pass a larger cap
  int maxDepth = 256;                // well above any document we read
};

// True when `text` is at most limits.maxBytes long and no element in it is
// nested more than limits.maxDepth deep. Elements are recognised the way
// TinyXML recognises them ("<" then a letter, "_" or a byte >= 127);
// comments, CDATA, declarations and quoted attribute values are skipped.
PLATFORM_EXPORT bool XmlWithinLimits(std::string_view text, const XmlLimits& limits = {});

// One piece of markup as the gate reads it: [begin, end) runs from its "<"
// to just past its ">", or to the text's end when that is missing.
struct XmlMarkup {
  enum Kind {
    kStartTag,  // "<name ...>", also one the text ends in
    kEmptyTag,  // "<name .../>"
    kEndTag,    // "</...>"
    kOther,     // comment, CDATA, "<?...?>", "<!DOCTYPE ...>", "<" before no name
  };
  Kind kind = kOther;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The gate's tokenizer, for readers that look for their way through a large
// document before handing parts of it to TinyXML.
class PLATFORM_EXPORT XmlMarkupScanner {
 public:
  explicit XmlMarkupScanner(std::string_view text, std::size_t from = 0) : m_text(text), m_at(from) {}
  // The next markup from the current position on; false at the end.
  bool Next(XmlMarkup& markup);

 private:
  std::string_view m_text;
  std::size_t m_at;
};

// TinyXML in UTF-8 mode steps over a multi-byte sequence by the length its
// first byte announces, even over a NUL: a text it parses in that mode is
// followed by this many NULs, so it never reads past the buffer.
inline constexpr std::size_t kXmlParsePadding = 4;

// TinyXML's test for the byte after "<" that starts an element.
inline bool StartsXmlElementName(unsigned char c) {
  return c >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace platform
