/*
 * Picks the encoding from the first bytes of a sheet, then hands its text out as UTF-8 in pieces.
 * Start must succeed before the first Read, since it fills m_raw while looking for a mark or
 * declaration and opens the iconv converter if one is needed. Read then either empties m_raw and
 * goes on reading the source straight into the caller's buffer, or goes through Convert, which
 * refills m_raw with ReadRaw. m_rawAt marks how far m_raw is used up, and once m_fault is set Read
 * returns -1.
 */
#include "XmlSheetInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sheet {
namespace {

constexpr std::size_t kChunk = 256u << 10;
// Start checks this between reads of up to 256 KiB, so m_raw can grow well past it; the position
// of '>' is therefore tested against it again.
constexpr std::size_t kMaxDeclarationBytes = 4096;

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The iconv name of a declared encoding; "" for UTF-8 (no conversion);
// nullptr when it is not read.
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
  // A hit counts only after white space and before '=': encoding = 'GBK' gives GBK, while the hit
  // inside xencoding='GBK' is passed over. An unquoted or unclosed value gives an empty view,
  // which Start takes as no encoding named.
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

bool ReadFault::Set(ReadFailure why, std::string what) {
  if (reason == ReadFailure::kNone) {
    reason = why;
    detail = std::move(what);
  }
  return false;
}

XmlSheetInput::~XmlSheetInput() {
  // The value -1 is both the initial state and what iconv_open returns on failure, so it must not
  // reach iconv_close.
  if (m_iconv != reinterpret_cast<iconv_t>(-1)) iconv_close(m_iconv);
}

bool XmlSheetInput::Start() {
  // Enough for a byte order mark and an XML declaration: up to its first
  // '>', which only its "?>" may be.
  while (m_raw.size() < kMaxDeclarationBytes && !m_rawEnd) {
    if (!ReadRaw()) return false;
    // Fewer than 5 bytes cannot rule a declaration out, so a source that first gives 3 is read
    // again.
    if (m_raw.size() >= 5 && m_raw.compare(0, 5, "<?xml") != 0) break;
    if (m_raw.find('>') != std::string::npos) break;
  }
  // Past the end this gives 0x100, which equals no byte, so short or empty input matches none of
  // the marks below.
  const auto byte = [&](std::size_t i) { return i < m_raw.size() ? static_cast<unsigned char>(m_raw[i]) : 0x100u; };
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    m_rawAt = 3;
    return true;
  }
  // The mark is skipped because iconv, told the byte order outright, would pass it on as a U+FEFF
  // character.
  if (byte(0) == 0xFF && byte(1) == 0xFE) return m_rawAt = 2, OpenConverter("UTF-16LE");
  if (byte(0) == 0xFE && byte(1) == 0xFF) return m_rawAt = 2, OpenConverter("UTF-16BE");
  if (byte(0) == '<' && byte(1) == 0) return OpenConverter("UTF-16LE");
  if (byte(0) == 0 && byte(1) == '<') return OpenConverter("UTF-16BE");
  if (m_raw.compare(0, 5, "<?xml") != 0) return true;
  const std::size_t end = m_raw.find('>');
  // m_raw starts with the five characters compared above, so end is at least 5 and end - 1 stays
  // in range.
  if (end == std::string::npos || end >= kMaxDeclarationBytes || m_raw[end - 1] != '?') {
    return m_fault.Set(ReadFailure::kNotASheet, "an XML declaration without its end");
  }
  const std::string_view encoding = DeclarationValue(std::string_view(m_raw).substr(0, end), "encoding");
  if (encoding.empty()) return true;
  const char* converter = ConverterFor(encoding);
  if (!converter) {
    return m_fault.Set(ReadFailure::kBadEncoding, "the encoding \"" + std::string(encoding) + "\" is not read");
  }
  return *converter ? OpenConverter(converter) : true;
}

bool XmlSheetInput::OpenConverter(const char* from) {
  m_iconv = iconv_open("UTF-8", from);
  if (m_iconv == reinterpret_cast<iconv_t>(-1)) {
    return m_fault.Set(ReadFailure::kBadEncoding, std::string("no converter from ") + from);
  }
  return true;
}

bool XmlSheetInput::ReadRaw() {
  if (!m_chunk) m_chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  // Unused bytes move to the front and new ones follow, so a character cut between two reads
  // becomes whole. Pointers into m_raw do not survive this call.
  m_raw.erase(0, m_rawAt);
  m_rawAt = 0;
  const long got = m_source.Read(m_chunk.get(), kChunk);
  if (got < 0) return m_fault.Set(ReadFailure::kCannotOpen, "reading the file failed");
  m_raw.append(m_chunk.get(), static_cast<std::size_t>(got));
  if (got == 0) m_rawEnd = true;
  return true;
}

long XmlSheetInput::Read(char* to, std::size_t size) {
  if (m_fault.reason != ReadFailure::kNone) return -1;
  if (m_iconv != reinterpret_cast<iconv_t>(-1)) return Convert(to, size);
  // UTF-8 goes to the parser as it is; the parser checks it.
  if (m_rawAt < m_raw.size()) {
    const std::size_t n = std::min(size, m_raw.size() - m_rawAt);
    std::memcpy(to, m_raw.data() + m_rawAt, n);
    m_rawAt += n;
    return static_cast<long>(n);
  }
  if (m_rawEnd) return 0;
  const long got = m_source.Read(to, size);
  // Set returns false, which as a long would be 0 and mean the end; the comma makes the result -1.
  if (got < 0) return m_fault.Set(ReadFailure::kCannotOpen, "reading the file failed"), -1;
  if (got == 0) m_rawEnd = true;
  return got;
}

long XmlSheetInput::Convert(char* to, std::size_t size) {
  for (;;) {
    if (m_rawAt == m_raw.size() && !m_rawEnd && m_ahead.reason == ReadFailure::kNone && !ReadRaw()) return -1;
    char* in = m_raw.data() + m_rawAt;
    std::size_t inLeft = m_raw.size() - m_rawAt;
    char* out = to;
    std::size_t outLeft = size;
    const bool failed = m_ahead.reason == ReadFailure::kNone &&
                        iconv(m_iconv, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1);
    // Saved at once, as later calls may change errno.
    const int error = errno;
    // iconv counts down inLeft even when it then fails: with 10 bytes in m_raw and 1 left, m_rawAt
    // becomes 9. A full output buffer (E2BIG) needs no branch: the text is returned and the next
    // call goes on from here. That relies on size having room for one character, or the loop would
    // not end.
    m_rawAt = m_raw.size() - inLeft;
    // Text converted before a cut character is returned first; the next call meets the same cut
    // with nothing converted and reads more. If that read finds the end, the following round takes
    // the m_rawEnd branch.
    if (failed && error == EILSEQ) {
      m_ahead.Set(ReadFailure::kBadEncoding, "bytes that are wrong for the declared encoding");
    } else if (failed && error == EINVAL && m_rawEnd) {
      m_ahead.Set(ReadFailure::kBadEncoding, "the text ends inside a character");
    } else if (failed && error == EINVAL && out == to && !ReadRaw()) {
      return -1;  // a character cut by the piece read: more bytes first
    }
    if (out > to) return static_cast<long>(out - to);
    if (m_ahead.reason != ReadFailure::kNone) {
      m_fault = m_ahead;
      return -1;
    }
    if (m_rawEnd && m_rawAt == m_raw.size()) return 0;
  }
}

}  // namespace sheet
