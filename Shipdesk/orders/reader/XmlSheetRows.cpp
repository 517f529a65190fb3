#include "XmlSheetRows.h"
#include "platform/Utf8Write.h"

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace sheet {
namespace {

constexpr std::size_t kChunk = 256u << 10;
constexpr std::size_t kMaxAttributes = 256;
constexpr std::size_t kMaxDeclarationBytes = 4096;
constexpr std::size_t kMaxReferenceBytes = 12;  // "&#x10FFFF;" and a little
constexpr std::size_t kMaxRowBytes = 1u << 30;    // cell ends are 32-bit
constexpr char kXmlNamespace[] = "http://www.w3.org/XML/1998/namespace";  // "&#x10FFFF;" and a little

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

bool StartsName(unsigned char c) {
  return c >= 0x80 || c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool InName(unsigned char c) { return StartsName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool AllowedCharacter(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}


std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The iconv name of a declared encoding; "" for UTF-8 (no conversion);
// nullptr when it is not read. GB2312 is read as GBK, its superset, as
// Windows writes it.
const char* ConverterFor(std::string_view declared) {
  const std::string name = Lower(declared);
  if (name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii") return "";
  if (name == "gb2312" || name == "gbk" || name == "cp936" || name == "x-gbk" || name == "windows-936") return "GBK";
  if (name == "gb18030") return "GB18030";
  if (name == "iso-8859-1" || name == "latin1" || name == "iso_8859-1" || name == "l1") return "ISO-8859-1";
  return nullptr;
}

// The value of pseudo-attribute `name` in an XML declaration.
std::string_view DeclarationValue(std::string_view declaration, std::string_view name) {
  for (std::size_t at = declaration.find(name); at != std::string_view::npos; at = declaration.find(name, at + 1)) {
    std::size_t p = at + name.size();
    if (at > 0 && !IsSpace(declaration[at - 1])) continue;
    while (p < declaration.size() && IsSpace(declaration[p])) ++p;
    if (p >= declaration.size() || declaration[p] != '=') continue;
    ++p;
    while (p < declaration.size() && IsSpace(declaration[p])) ++p;
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\'')) return {};
    const std::size_t end = declaration.find(declaration[p], p + 1);
    if (end == std::string_view::npos) return {};
    return declaration.substr(p + 1, end - p - 1);
  }
  return {};
}

struct Failed {
  ReadFailure reason = ReadFailure::kNone;
  std::string detail;
  bool Set(ReadFailure why, std::string what) {
    if (reason == ReadFailure::kNone) {
      reason = why;
      detail = std::move(what);
    }
    return false;
  }
};

// The document's characters as UTF-8, checked and with XML's line ends,
// appended to a buffer the parser consumes from its front.
class TextInput {
 public:
  TextInput(ByteSource& source, ReadBudget& budget, Failed& failed)
      : m_source(source), m_budget(budget), m_failed(failed) {}
  ~TextInput() {
    if (m_iconv != reinterpret_cast<iconv_t>(-1)) iconv_close(m_iconv);
  }

  bool Start() {
    // Enough for a byte order mark and an XML declaration: up to its first
    // '>', which only its "?>" may be.
    while (m_raw.size() < kMaxDeclarationBytes && !m_rawEnd) {
      if (!ReadRaw()) return false;
      if (m_raw.size() >= 5 && m_raw.compare(0, 5, "<?xml") != 0) break;
      if (m_raw.find('>') != std::string::npos) break;
    }
    const auto byte = [&](std::size_t i) { return i < m_raw.size() ? static_cast<unsigned char>(m_raw[i]) : 0x100u; };
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
      m_raw.erase(0, 3);
      return true;
    }
    if (byte(0) == 0xFF && byte(1) == 0xFE) return OpenConverter("UTF-16LE", 2);
    if (byte(0) == 0xFE && byte(1) == 0xFF) return OpenConverter("UTF-16BE", 2);
    if (byte(0) == '<' && byte(1) == 0) return OpenConverter("UTF-16LE", 0);
    if (byte(0) == 0 && byte(1) == '<') return OpenConverter("UTF-16BE", 0);
    if (m_raw.compare(0, 5, "<?xml") != 0) return true;
    const std::size_t end = m_raw.find('>');
    if (end == std::string::npos || end >= kMaxDeclarationBytes || m_raw[end - 1] != '?') {
      return m_failed.Set(ReadFailure::kNotASheet, "an XML declaration without its end");
    }
    const std::string_view encoding = DeclarationValue(std::string_view(m_raw).substr(0, end), "encoding");
    if (encoding.empty()) return true;
    const char* converter = ConverterFor(encoding);
    if (!converter) {
      return m_failed.Set(ReadFailure::kBadEncoding, "the encoding \"" + std::string(encoding) + "\" is not read");
    }
    return *converter ? OpenConverter(converter, 0) : true;
  }

  // Appends the next piece of the text after dropping what the parser has
  // consumed (everything before `keepFrom`, which becomes 0). False at the
  // end of the document or on a failure.
  bool Fill(std::size_t& keepFrom) {
    if (keepFrom > 0) {
      text.erase(0, keepFrom);
      keepFrom = 0;
    }
    if (const ReadFailure over = m_budget.Check(); over != ReadFailure::kNone) {
      return m_failed.Set(over, over == ReadFailure::kStopped ? "the read was stopped" : "the read took too long");
    }
    // A fault in the bytes counts once the parser has reached it, so the
    // document reads the same whatever pieces its bytes arrive in.
    const std::size_t before = text.size();
    for (;;) {
      if (m_bad.reason == ReadFailure::kNone) {
        if (!m_rawEnd && m_raw.size() < kChunk && !ReadRaw()) return false;
        Decode();
        // At the end nothing may wait for more: iconv's or our incomplete character.
        if (m_rawEnd && (!m_raw.empty() || !m_pending.empty())) {
          m_bad.Set(ReadFailure::kBadEncoding, "the text ends inside a character");
        }
      }
      if (text.size() > before) return true;
      if (m_bad.reason != ReadFailure::kNone) return m_failed.Set(m_bad.reason, m_bad.detail);
      if (m_rawEnd) return false;
    }
  }

  std::string text;

 private:
  bool ReadRaw() {
    if (!m_chunk) m_chunk = std::make_unique_for_overwrite<char[]>(kChunk);
    const long got = m_source.Read(m_chunk.get(), kChunk);
    if (got < 0) return m_failed.Set(ReadFailure::kCannotOpen, "reading the file failed");
    m_raw.append(m_chunk.get(), static_cast<std::size_t>(got));
    if (got == 0) m_rawEnd = true;
    return true;
  }

  bool OpenConverter(const char* from, std::size_t skip) {
    m_raw.erase(0, skip);
    m_iconv = iconv_open("UTF-8", from);
    if (m_iconv == reinterpret_cast<iconv_t>(-1)) {
      return m_failed.Set(ReadFailure::kBadEncoding, std::string("no converter from ") + from);
    }
    return true;
  }

  // m_raw (through iconv when the document is not UTF-8) checked into
  // `text`, up to the first fault (kept in m_bad).
  void Decode() {
    if (m_iconv == reinterpret_cast<iconv_t>(-1)) {
      m_raw.erase(0, Check(m_raw));
      return;
    }
    if (m_converted.size() < m_raw.size() * 4 + 16) m_converted.resize(m_raw.size() * 4 + 16);
    char* in = m_raw.data();
    std::size_t inLeft = m_raw.size();
    char* out = m_converted.data();
    std::size_t outLeft = m_converted.size();
    const std::size_t result = iconv(m_iconv, &in, &inLeft, &out, &outLeft);
    const bool wrong = result == static_cast<std::size_t>(-1) && errno == EILSEQ;
    // EINVAL: an incomplete character at the end waits for more bytes.
    m_raw.erase(0, m_raw.size() - inLeft);
    m_pending.append(m_converted.data(), m_converted.size() - outLeft);
    m_pending.erase(0, Check(m_pending));
    if (wrong) m_bad.Set(ReadFailure::kBadEncoding, "bytes that are wrong for the declared encoding");
  }

  // Appends the valid UTF-8 characters of `in` XML allows, "\r\n" and "\r"
  // as "\n"; returns how many bytes it took (an incomplete character or a
  // "\r" at the end wait for what follows).
  std::size_t Check(std::string_view in) {
    std::size_t i = 0;
    std::size_t run = 0;
    const std::size_t n = in.size();
    const auto flush = [&](std::size_t to) {
      text.append(in.data() + run, to - run);
    };
    const auto bad = [&](const char* what) {
      m_bad.Set(ReadFailure::kBadEncoding, what);
      return i;
    };
    while (i < n) {
      // Eight plain bytes at a time: none at 0x80 or above, none below 0x20.
      constexpr std::uint64_t kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, in.data() + i, 8);
        if (((word | ((word - kSpace) & ~word)) & kHigh) != 0) break;
        i += 8;
      }
      if (i >= n) break;
      const unsigned char c = static_cast<unsigned char>(in[i]);
      if (c >= 0x20 && c < 0x80) {
        ++i;
        continue;
      }
      if (c == '\n' || c == '\t') {
        ++i;
        continue;
      }
      if (c == '\r') {
        if (i + 1 >= n && !m_rawEnd) break;
        flush(i);
        text += '\n';
        i += (i + 1 < n && in[i + 1] == '\n') ? 2 : 1;
        run = i;
        continue;
      }
      if (c < 0x20) {
        flush(i);
        return bad("a control character XML does not allow");
      }
      std::size_t length = 0;
      std::uint32_t code = 0;
      unsigned char low = 0x80, high = 0xBF;
      if (c >= 0xC2 && c <= 0xDF) {
        length = 2, code = c & 0x1F;
      } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, code = c & 0x0F;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
      } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, code = c & 0x07;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
      } else {
        flush(i);
        return bad("bytes that are no UTF-8");
      }
      if (i + length > n) {
        if (m_rawEnd && m_raw.empty()) {
          flush(i);
          return bad("the text ends inside a character");
        }
        break;
      }
      for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = static_cast<unsigned char>(in[i + k]);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
          flush(i);
          return bad("bytes that are no UTF-8");
        }
        code = (code << 6) | (b & 0x3F);
      }
      if (code == 0xFFFE || code == 0xFFFF) {
        flush(i);
        return bad("a character XML does not allow");
      }
      i += length;
    }
    flush(i);
    return i;
  }

  ByteSource& m_source;
  ReadBudget& m_budget;
  Failed& m_failed;
  Failed m_bad;  // a fault in the bytes, not yet reached by the parser
  iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
  std::unique_ptr<char[]> m_chunk;  // what one read gives
  std::string m_raw;        // bytes read, not yet converted
  std::string m_converted;  // iconv's output, reused
  std::string m_pending;    // iconv's UTF-8 not yet checked
  bool m_rawEnd = false;
};

}  // namespace

long FileByteSource::Read(char* to, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(m_fd, to, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

long MemoryByteSource::Read(char* to, std::size_t size) {
  const std::size_t n = std::min(size, m_bytes.size());
  std::memcpy(to, m_bytes.data(), n);
  m_bytes.remove_prefix(n);
  return static_cast<long>(n);
}

void XmlSheetRow::AppendValues(CStringArray& values) const {
  const std::size_t first = values.size();
  std::uint32_t begin = 0;
  for (const Cell& cell : cells) {
    while (values.size() - first < cell.column) values.emplace_back();
    values.emplace_back(text, begin, cell.end - begin);
    begin = cell.end;
  }
}

// The parser: a loop over the document's items with an explicit stack of
// open elements, so nesting costs no recursion.
class XmlSheetReader::Parser {
 public:
  Parser(ByteSource& source, ReadBudget& budget) : m_input(source, budget, m_failed) {}

  bool Open() {
    if (!m_input.Start()) return false;
    m_atDocumentStart = true;
    while (!m_inTable && !m_documentDone) {
      if (!Step()) return m_failed.reason == ReadFailure::kNone;
    }
    return m_failed.reason == ReadFailure::kNone;
  }

  bool NextRow(XmlSheetRow& row) {
    if (m_failed.reason != ReadFailure::kNone) return false;
    m_out = &row;
    m_rowReady = false;
    while (!m_rowReady) {
      if (!Step()) break;
    }
    m_out = nullptr;
    if (m_failed.reason != ReadFailure::kNone) return false;
    if (m_rowReady) {
      std::swap(row, m_row);  // the next row reuses the caller's buffers
      return true;
    }
    return false;
  }

  bool HasTable() const { return m_sawTable; }
  Failed m_failed;

 private:
  enum class Role { kOther, kRoot, kWorksheet, kTable, kRow, kCell, kData };
  struct OpenElement {
    std::string name;
    std::size_t bindings;  // m_bindings.size() before its declarations
    Role role;
  };
  struct Binding {
    std::string prefix;
    std::string uri;
  };
  struct Attribute {
    std::string_view name;
    std::string_view value;  // as written, between the quotes
  };

  std::string& Text() { return m_input.text; }
  std::size_t Left() const { return m_input.text.size() - m_pos; }

  // More text after the current position; false at the end (or a failure).
  bool More() {
    const std::size_t consumed = m_pos;
    std::size_t keep = consumed;
    const bool got = m_input.Fill(keep);
    m_pos -= consumed - keep;
    return got;
  }

  bool Fail(ReadFailure why, std::string what) { return m_failed.Set(why, std::move(what)); }
  bool Malformed(std::string what) { return Fail(ReadFailure::kNotASheet, "not well-formed XML: " + what); }

  // One item of the document. False at its end (m_documentDone, or a
  // failure) or when it is refused.
  bool Step() {
    if (m_failed.reason != ReadFailure::kNone) return false;
    if (Left() == 0 && !More()) {
      if (m_failed.reason != ReadFailure::kNone) return false;
      if (!m_rootDone) return Malformed(m_stack.empty() ? "no root element" : "the document ends inside an element");
      m_documentDone = true;
      return false;
    }
    const bool first = m_atDocumentStart;
    m_atDocumentStart = false;
    if (Text()[m_pos] != '<') return CharacterData();
    if (Left() < 2 && !More() && m_failed.reason == ReadFailure::kNone) return Malformed("a lone '<' at the end");
    if (m_failed.reason != ReadFailure::kNone) return false;
    const char next = Text()[m_pos + 1];
    if (next == '/') return EndTag();
    if (next == '?') return ProcessingInstruction(first);
    if (next == '!') return Declaration();
    return StartTag();
  }

  // Text up to the next '<': kept as a cell's value inside a Data element,
  // else only checked.
  bool CharacterData() {
    for (;;) {
      const char* begin = Text().data() + m_pos;
      const char* end = Text().data() + Text().size();
      const char* lt = static_cast<const char*>(std::memchr(begin, '<', static_cast<std::size_t>(end - begin)));
      const char* stop = lt ? lt : end;
      if (!TextPiece(begin, stop)) return false;
      if (lt) return true;
      if (!More()) {
        if (m_failed.reason != ReadFailure::kNone) return false;
        // Step reports the end; a reference cut by it is no reference.
        return Left() == 0 || Malformed("the document ends inside a reference");
      }
    }
  }

  // [begin, stop) of the buffer: references resolved; advances m_pos to
  // `stop`, or to a reference cut by the buffer's end.
  bool TextPiece(const char* begin, const char* stop) {
    const bool keep = m_collecting;
    const bool outside = m_stack.empty();
    const char* p = begin;
    while (p < stop) {
      const char* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(stop - p)));
      const char* runEnd = amp ? amp : stop;
      if (outside && std::any_of(p, runEnd, [](char c) { return !IsSpace(c); })) {
        return Malformed("text outside the root element");
      }
      if (keep && !Keep(p, runEnd)) return false;
      p = runEnd;
      if (!amp) break;
      if (outside) return Malformed("a reference outside the root element");
      const char* semicolon = static_cast<const char*>(
          std::memchr(amp, ';', std::min<std::size_t>(static_cast<std::size_t>(stop - amp), kMaxReferenceBytes)));
      if (!semicolon) {
        if (stop - amp >= static_cast<std::ptrdiff_t>(kMaxReferenceBytes) || stop != Text().data() + Text().size()) {
          return Malformed("a '&' that starts no reference");
        }
        break;  // the reference continues in the next piece
      }
      std::string resolved;
      if (!Reference(std::string_view(amp + 1, static_cast<std::size_t>(semicolon - amp - 1)), resolved)) return false;
      if (keep && !Keep(resolved.data(), resolved.data() + resolved.size())) return false;
      p = semicolon + 1;
    }
    m_pos = static_cast<std::size_t>(p - Text().data());
    return true;
  }

  bool Keep(const char* begin, const char* end) {
    XmlSheetRow& row = m_row;
    const std::size_t size = static_cast<std::size_t>(end - begin);
    if (row.text.size() - m_cellStart + size > kMaxXmlCellBytes) {
      return Fail(ReadFailure::kTooLarge, "a cell's text longer than 4 MiB");
    }
    if (row.text.size() + size > kMaxRowBytes) return Fail(ReadFailure::kTooLarge, "a row's texts over 1 GiB");
    row.text.append(begin, end);
    return true;
  }

  // The characters of "&name;" given its name.
  bool Reference(std::string_view name, std::string& out) {
    if (name == "lt") return out = "<", true;
    if (name == "gt") return out = ">", true;
    if (name == "amp") return out = "&", true;
    if (name == "apos") return out = "'", true;
    if (name == "quot") return out = "\"", true;
    if (name.size() < 2 || name[0] != '#') return Malformed("an undefined entity &" + std::string(name) + ";");
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return Malformed("a bad character reference");
    std::uint32_t code = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return Malformed("a bad character reference");
      }
      code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      if (code > 0x10FFFF) return Malformed("a bad character reference");
    }
    if (!AllowedCharacter(code)) return Malformed("a reference to a character XML does not allow");
    platform::AppendUtf8(out, code);
    return true;
  }

  // Makes the buffer hold the markup from m_pos to the first `terminator`
  // after `from` (relative to m_pos); its length through the terminator,
  // or 0 when the document ends first or it grows too long.
  std::size_t MarkupThrough(std::string_view terminator, std::size_t from) {
    std::size_t searchFrom = from;
    for (;;) {
      const std::size_t at = Text().find(terminator, m_pos + searchFrom);
      if (at != std::string::npos) return at + terminator.size() - m_pos;
      if (Left() > kMaxXmlTagBytes) {
        Fail(ReadFailure::kTooLarge, "markup longer than 16 MiB");
        return 0;
      }
      // The terminator may straddle the end, never reach back before `from`.
      searchFrom = std::max(from, Left() >= terminator.size() ? Left() - terminator.size() + 1 : from);
      if (!More()) {
        if (m_failed.reason == ReadFailure::kNone) Malformed("the document ends inside markup");
        return 0;
      }
    }
  }

  bool ProcessingInstruction(bool first) {
    const std::size_t length = MarkupThrough("?>", 2);
    if (!length) return false;
    std::string_view target(Text().data() + m_pos + 2, length - 4);
    std::size_t nameEnd = 0;
    while (nameEnd < target.size() && InName(static_cast<unsigned char>(target[nameEnd]))) ++nameEnd;
    if (nameEnd == 0) return Malformed("a processing instruction without a target");
    if (Lower(target.substr(0, nameEnd)) == "xml" && !first) return Malformed("an XML declaration after the start");
    m_pos += length;
    return true;
  }

  bool Declaration() {
    if (!EnsureLeft(4)) return m_failed.reason == ReadFailure::kNone && Malformed("a '<!' at the end");
    if (std::string_view(Text().data() + m_pos, 4) == "<!--") {
      // Comments are no character data: a cell's text goes on after them.
      const std::size_t length = MarkupThrough("-->", 4);
      if (!length) return false;
      m_pos += length;
      return true;
    }
    if (!EnsureLeft(9)) return m_failed.reason == ReadFailure::kNone && Malformed("a '<!' at the end");
    const std::string_view head(Text().data() + m_pos, 9);
    if (head == "<![CDATA[") {
      if (m_stack.empty()) return Malformed("CDATA outside the root element");
      m_pos += 9;
      return CData();
    }
    if (head == "<!DOCTYPE") return Malformed("a document type declaration");
    return Malformed("an unknown '<!' declaration");
  }

  // A CDATA section's content as character data, in pieces.
  bool CData() {
    for (;;) {
      const std::size_t at = Text().find("]]>", m_pos);
      const std::size_t end = at != std::string::npos ? at : (Left() > 2 ? Text().size() - 2 : m_pos);
      if (m_collecting && !Keep(Text().data() + m_pos, Text().data() + end)) return false;
      m_pos = end;
      if (at != std::string::npos) {
        m_pos += 3;
        return true;
      }
      if (!More()) {
        if (m_failed.reason == ReadFailure::kNone) Malformed("the document ends inside CDATA");
        return false;
      }
    }
  }

  bool EnsureLeft(std::size_t count) {
    while (Left() < count) {
      if (!More()) return false;
    }
    return true;
  }

  // The length of the tag at m_pos through its '>', quotes respected.
  std::size_t TagLength() {
    std::size_t i = 1;
    char quote = 0;
    for (;;) {
      const std::string& text = Text();
      for (const std::size_t n = text.size() - m_pos; i < n; ++i) {
        const char c = text[m_pos + i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          return i + 1;
        }
      }
      if (Left() > kMaxXmlTagBytes) {
        Fail(ReadFailure::kTooLarge, "a tag longer than 16 MiB");
        return 0;
      }
      if (!More()) {
        if (m_failed.reason == ReadFailure::kNone) Malformed("the document ends inside a tag");
        return 0;
      }
    }
  }

  static std::size_t NameLength(std::string_view text, std::size_t at) {
    if (at >= text.size() || !StartsName(static_cast<unsigned char>(text[at]))) return 0;
    std::size_t end = at + 1;
    while (end < text.size() && InName(static_cast<unsigned char>(text[end]))) ++end;
    return end - at;
  }

  // The namespace of a prefix ("" for the default one); false when unbound.
  bool Namespace(std::string_view prefix, std::string_view& uri) const {
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
      if (it->prefix == prefix) {
        uri = it->uri;
        return true;
      }
    }
    uri = prefix == "xml" ? std::string_view(kXmlNamespace) : std::string_view();
    return prefix.empty() || prefix == "xml";
  }

  // The local name when `name` is in the spreadsheet namespace or none.
  bool Spreadsheet(std::string_view name, std::string_view local, std::string_view& uri) const {
    const std::size_t colon = name.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    return Namespace(prefix, uri) && (uri.empty() || uri == kSpreadsheetNamespace) &&
           name.substr(colon == std::string_view::npos ? 0 : colon + 1) == local;
  }

  // An attribute's value with its references resolved.
  bool AttributeValue(std::string_view raw, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size();) {
      const std::size_t amp = raw.find('&', i);
      out.append(raw.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
      if (amp == std::string_view::npos) break;
      const std::size_t semicolon = raw.find(';', amp);
      if (semicolon == std::string_view::npos) return Malformed("a '&' that starts no reference");
      if (!Reference(raw.substr(amp + 1, semicolon - amp - 1), out)) return false;
      i = semicolon + 1;
    }
    return true;
  }

  // ss:Index, ss:Span or ss:MergeAcross: a number, or 0 when absent or not
  // a number; -1 past `most`.
  long long SheetNumber(const std::vector<Attribute>& attributes, std::string_view local, long long most) {
    for (const Attribute& a : attributes) {
      const std::size_t colon = a.name.find(':');
      if (colon == std::string_view::npos || a.name.substr(colon + 1) != local) continue;
      std::string_view uri;
      if (!Namespace(a.name.substr(0, colon), uri) || uri != kSpreadsheetNamespace) continue;
      std::string value;
      if (!AttributeValue(a.value, value)) return 0;
      std::string_view digits(value);
      while (!digits.empty() && IsSpace(digits.front())) digits.remove_prefix(1);
      while (!digits.empty() && IsSpace(digits.back())) digits.remove_suffix(1);
      if (digits.empty() || digits.size() > 12) return digits.empty() ? 0 : -1;
      long long number = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
      }
      return number > most ? -1 : number;
    }
    return 0;
  }

  bool StartTag() {
    const std::size_t length = TagLength();
    if (!length) return false;
    const std::string_view tag(Text().data() + m_pos, length);
    const std::size_t nameLength = NameLength(tag, 1);
    if (!nameLength) return Malformed("a '<' that starts no element");
    const std::string_view name = tag.substr(1, nameLength);
    if (m_rootDone) return Malformed("a second root element");
    if (m_stack.size() >= static_cast<std::size_t>(kMaxXmlDepth)) {
      return Fail(ReadFailure::kNotASheet, "elements nested deeper than 256");
    }

    // Attributes.
    std::vector<Attribute>& attributes = m_attributes;
    attributes.clear();
    std::size_t i = 1 + nameLength;
    bool empty = false;
    for (;;) {
      const std::size_t spaceStart = i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      if (tag[i] == '>') break;
      if (tag[i] == '/') {
        if (i + 2 != tag.size()) return Malformed("a '/' inside a tag");
        empty = true;
        break;
      }
      if (i == spaceStart) return Malformed("attributes without space between them");
      const std::size_t attributeName = NameLength(tag, i);
      if (!attributeName) return Malformed("a bad attribute name");
      const std::string_view aName = tag.substr(i, attributeName);
      i += attributeName;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      if (tag[i] != '=') return Malformed("an attribute without a value");
      ++i;
      while (i < tag.size() && IsSpace(tag[i])) ++i;
      const char quote = tag[i];
      if (quote != '"' && quote != '\'') return Malformed("an unquoted attribute value");
      const std::size_t close = tag.find(quote, i + 1);
      if (close == std::string_view::npos) return Malformed("an unclosed attribute value");
      const std::string_view value = tag.substr(i + 1, close - i - 1);
      if (value.find('<') != std::string_view::npos) return Malformed("a '<' in an attribute value");
      i = close + 1;
      if (attributes.size() >= kMaxAttributes) return Fail(ReadFailure::kTooLarge, "more than 256 attributes");
      for (const Attribute& a : attributes) {
        if (a.name == aName) return Malformed("a duplicated attribute");
      }
      attributes.push_back({aName, value});
    }

    // Namespace declarations of this element, then its names.
    const std::size_t bindingsBefore = m_bindings.size();
    std::string value;
    for (const Attribute& a : attributes) {
      const bool declares = a.name == "xmlns" || a.name.substr(0, 6) == "xmlns:";
      if ((declares || a.value.find('&') != std::string_view::npos) && !AttributeValue(a.value, value)) return false;
      if (a.name == "xmlns") {
        m_bindings.push_back({std::string(), value});
      } else if (a.name.substr(0, 6) == "xmlns:") {
        if (value.empty()) return Malformed("a prefix bound to no namespace");
        m_bindings.push_back({std::string(a.name.substr(6)), value});
      }
    }
    std::string_view uri;
    for (const Attribute& a : attributes) {
      const std::size_t colon = a.name.find(':');
      if (colon != std::string_view::npos && a.name.substr(0, 6) != "xmlns:" && !Namespace(a.name.substr(0, colon), uri)) {
        return Malformed("an unbound prefix");
      }
    }
    {
      const std::size_t colon = name.find(':');
      if (colon != std::string_view::npos && !Namespace(name.substr(0, colon), uri)) {
        return Malformed("an unbound prefix");
      }
    }

    const Role role = RoleOf(name);
    if (!BeginRole(role, attributes)) return false;
    m_pos += length;
    if (empty) {
      m_bindings.resize(bindingsBefore);
      if (m_stack.empty()) m_rootDone = true;
      return EndRole(role);
    }
    m_stack.push_back({std::string(name), bindingsBefore, role});
    return true;
  }

  Role RoleOf(std::string_view name) {
    std::string_view uri;
    // Another root is still read to its end: a well-formed document opens,
    // with no table.
    if (m_stack.empty()) return Spreadsheet(name, "Workbook", uri) ? Role::kRoot : Role::kOther;
    const Role parent = m_stack.back().role;
    switch (parent) {
      case Role::kRoot:
        if (!m_sawWorksheet && Spreadsheet(name, "Worksheet", uri)) return m_sawWorksheet = true, Role::kWorksheet;
        break;
      case Role::kWorksheet:
        if (!m_sawTable && Spreadsheet(name, "Table", uri)) return m_sawTable = true, Role::kTable;
        break;
      case Role::kTable:
        if (Spreadsheet(name, "Row", uri)) return Role::kRow;
        break;
      case Role::kRow:
        if (Spreadsheet(name, "Cell", uri)) return Role::kCell;
        break;
      case Role::kCell:
        if (!m_cellHasData) return m_cellHasData = true, Role::kData;
        break;
      case Role::kData:
        m_collecting = false;  // the value is the text before the first child element
        break;
      default:
        break;
    }
    return Role::kOther;
  }

  bool BeginRole(Role role, const std::vector<Attribute>& attributes) {
    switch (role) {
      case Role::kTable:
        m_inTable = true;
        break;
      case Role::kRow: {
        const long long index = SheetNumber(attributes, "Index", static_cast<long long>(kMaxXmlRows));
        const long long span = SheetNumber(attributes, "Span", static_cast<long long>(kMaxXmlRows));
        if (index < 0 || span < 0) return Fail(ReadFailure::kTooLarge, "a row beyond the sheet's rows");
        const std::size_t row = static_cast<std::size_t>(index) > m_nextRow ? static_cast<std::size_t>(index) : m_nextRow;
        if (row > kMaxXmlRows) return Fail(ReadFailure::kTooLarge, "a row beyond the sheet's rows");
        m_row.sheetRow = row;
        m_row.text.clear();
        m_row.cells.clear();
        m_nextRow = row + 1 + static_cast<std::size_t>(span);
        m_nextColumn = 0;
        break;
      }
      case Role::kCell: {
        const long long index = SheetNumber(attributes, "Index", kMaxXmlColumns);
        const long long merge = SheetNumber(attributes, "MergeAcross", kMaxXmlColumns);
        if (index < 0 || merge < 0) return Fail(ReadFailure::kTooLarge, "a cell beyond the sheet's columns");
        const std::size_t column =
            index > 0 && static_cast<std::size_t>(index - 1) > m_nextColumn ? static_cast<std::size_t>(index - 1) : m_nextColumn;
        if (column >= static_cast<std::size_t>(kMaxXmlColumns)) {
          return Fail(ReadFailure::kTooLarge, "a cell beyond the sheet's columns");
        }
        m_cellColumn = column;
        m_nextColumn = column + 1 + static_cast<std::size_t>(merge);
        m_cellHasData = false;
        m_cellStart = m_row.text.size();
        break;
      }
      case Role::kData:
        m_collecting = true;
        break;
      default:
        break;
    }
    return true;
  }

  bool EndRole(Role role) {
    switch (role) {
      case Role::kData:
        m_collecting = false;
        break;
      case Role::kCell:
        m_collecting = false;
        m_row.cells.push_back({static_cast<std::uint32_t>(m_row.text.size()), static_cast<std::uint32_t>(m_cellColumn)});
        break;
      case Role::kRow:
        if (m_out) m_rowReady = true;
        break;
      case Role::kTable:
        m_inTable = false;
        m_tableDone = true;
        break;
      default:
        break;
    }
    return true;
  }

  bool EndTag() {
    const std::size_t length = TagLength();
    if (!length) return false;
    const std::string_view tag(Text().data() + m_pos, length);
    const std::size_t nameLength = NameLength(tag, 2);
    if (!nameLength) return Malformed("a bad end tag");
    for (std::size_t i = 2 + nameLength; i + 1 < tag.size(); ++i) {
      if (!IsSpace(tag[i])) return Malformed("a bad end tag");
    }
    if (m_stack.empty() || m_stack.back().name != tag.substr(2, nameLength)) return Malformed("mismatched end tag");
    const OpenElement open = std::move(m_stack.back());
    m_stack.pop_back();
    m_bindings.resize(open.bindings);
    m_pos += length;
    if (m_stack.empty()) m_rootDone = true;
    return EndRole(open.role);
  }

  TextInput m_input;
  std::size_t m_pos = 0;
  std::vector<OpenElement> m_stack;
  std::vector<Binding> m_bindings;
  std::vector<Attribute> m_attributes;
  bool m_atDocumentStart = false;
  bool m_rootDone = false;
  bool m_documentDone = false;
  bool m_sawWorksheet = false;
  bool m_sawTable = false;
  bool m_inTable = false;
  bool m_tableDone = false;
  // The row being read.
  XmlSheetRow m_row;
  XmlSheetRow* m_out = nullptr;  // set while NextRow runs
  bool m_rowReady = false;
  std::size_t m_nextRow = 1;
  std::size_t m_nextColumn = 0;
  std::size_t m_cellColumn = 0;
  std::size_t m_cellStart = 0;
  bool m_cellHasData = false;
  bool m_collecting = false;
};

XmlSheetReader::XmlSheetReader(ByteSource& source, ReadBudget& budget)
    : m_parser(std::make_unique<Parser>(source, budget)) {}

XmlSheetReader::~XmlSheetReader() = default;

bool XmlSheetReader::Open() { return m_parser->Open(); }
bool XmlSheetReader::HasTable() const { return m_parser->HasTable(); }
bool XmlSheetReader::NextRow(XmlSheetRow& row) { return m_parser->NextRow(row); }
ReadFailure XmlSheetReader::Failure() const { return m_parser->m_failed.reason; }
const std::string& XmlSheetReader::Detail() const { return m_parser->m_failed.detail; }

}  // namespace sheet
