/*
 * Turns the string forms of BIFF records into UTF-8, appended to the caller's buffer.
 * ContinuedReader walks a list of record views with one position (piece and byte); the number
 * reads and Skip cross from piece to piece unnoticed, while Characters does its own crossing,
 * because characters resume behind a flag byte. Decoded units pass through Utf16Writer, which
 * joins surrogate pairs, and CodePageText takes the 8-bit texts through iconv. A read that fails
 * may already have appended part of a text and moved the position, so a caller that wants to try
 * again must restore both.
 */
#include "BiffText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LittleEndian.h"
#include "platform/Utf8Write.h"

namespace sheet {
namespace {

enum : std::uint8_t { kHighByte = 0x01, kExtended = 0x04, kRichText = 0x08 };
constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}


// UTF-16 code units to UTF-8; a high surrogate may wait in `pending` for
// its partner in the next piece of the same string.
class Utf16Writer {
 public:
  explicit Utf16Writer(std::string& out) : m_out(out) {}
  // The end of the string settles a waiting high surrogate, so the buffer is complete only once
  // the writer is gone.
  ~Utf16Writer() { Flush(); }
  void Unit(std::uint16_t unit) {
    if (m_pending) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each half of the pair gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        platform::AppendUtf8(m_out, 0x10000 + ((static_cast<std::uint32_t>(m_pending) - 0xD800) << 10) + (unit - 0xDC00u));
        m_pending = 0;
        return;
      }
      // No partner came: the waiting half becomes U+FFFD, and the present unit is then judged by
      // itself.
      Flush();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      m_pending = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      m_out += kReplacement;
    } else {
      platform::AppendUtf8(m_out, unit);
    }
  }
  void Latin1(std::string_view bytes) {
    // Compressed characters are at most 0xFF, so they cannot complete a waiting pair.
    Flush();
    if (IsAscii(bytes)) {
      m_out.append(bytes);
      return;
    }
    for (const char c : bytes) platform::AppendUtf8(m_out, static_cast<unsigned char>(c));
  }

 private:
  void Flush() {
    if (m_pending) m_out += kReplacement;
    m_pending = 0;
  }
  std::string& m_out;
  std::uint16_t m_pending = 0;
};

}  // namespace

bool ContinuedReader::NextPiece() {
  // A loop, since a record may be empty and several such may follow each other.
  while (m_piece < m_pieces.size() && m_at >= m_pieces[m_piece].size()) {
    ++m_piece;
    m_at = 0;
  }
  return m_piece < m_pieces.size();
}

std::size_t ContinuedReader::Consumed() const {
  std::size_t done = m_at;
  for (std::size_t i = 0; i < m_piece && i < m_pieces.size(); ++i) done += m_pieces[i].size();
  return done;
}

bool ContinuedReader::AtEnd() { return !NextPiece(); }

bool ContinuedReader::U8(std::uint8_t& value) {
  if (!NextPiece()) return false;
  value = static_cast<std::uint8_t>(m_pieces[m_piece][m_at++]);
  return true;
}

bool ContinuedReader::U16(std::uint16_t& value) {
  std::uint8_t low = 0, high = 0;
  if (!U8(low) || !U8(high)) return false;
  value = static_cast<std::uint16_t>(low | high << 8);
  return true;
}

bool ContinuedReader::U32(std::uint32_t& value) {
  std::uint16_t low = 0, high = 0;
  if (!U16(low) || !U16(high)) return false;
  value = low | static_cast<std::uint32_t>(high) << 16;
  return true;
}

// Unlike Characters, this takes no flag byte at a new piece. A count of 0 succeeds even at the
// very end, so a string without runs may finish on the last byte.
bool ContinuedReader::Skip(std::size_t count) {
  while (count > 0) {
    if (!NextPiece()) return false;
    const std::size_t take = std::min(count, m_pieces[m_piece].size() - m_at);
    m_at += take;
    count -= take;
  }
  return true;
}

bool ContinuedReader::Characters(std::size_t count, bool wide, std::string& out) {
  // One writer serves all pieces, so a surrogate pair split between two records is still joined.
  Utf16Writer writer(out);
  bool first = true;
  while (count > 0) {
    if (m_piece >= m_pieces.size()) return false;
    // In the first round this holds only when the string's header ended exactly at the piece's
    // end. A later round means the piece before is used up, so it moves on in any case, and the
    // new flag byte may change the width in mid-string.
    if (!first || m_at >= m_pieces[m_piece].size()) {
      // The characters go on in the next record, after its own flag byte.
      ++m_piece;
      m_at = 0;
      if (m_piece >= m_pieces.size() || m_pieces[m_piece].empty()) return false;
      wide = (static_cast<std::uint8_t>(m_pieces[m_piece][m_at++]) & kHighByte) != 0;
    }
    first = false;
    const std::string_view piece = m_pieces[m_piece];
    const std::size_t left = piece.size() - m_at;
    if (wide) {
      const std::size_t take = std::min(count, left / 2);
      for (std::size_t i = 0; i < take; ++i) writer.Unit(Le16(piece, m_at + 2 * i));
      m_at += 2 * take;
      count -= take;
      // An odd byte left over cannot start a character: it is skipped with
      // the rest of the record.
      if (count > 0) m_at = piece.size();
    } else {
      const std::size_t take = std::min(count, left);
      writer.Latin1(piece.substr(m_at, take));
      m_at += take;
      count -= take;
    }
  }
  return true;
}

bool ContinuedReader::String(int countBytes, bool rich, std::string& out) {
  std::uint16_t count = 0;
  std::uint8_t flags = 0;
  if (countBytes == 1) {
    std::uint8_t shortCount = 0;
    if (!U8(shortCount)) return false;
    count = shortCount;
  } else if (!U16(count)) {
    return false;
  }
  if (!U8(flags)) return false;
  std::uint16_t runs = 0;
  std::uint32_t extended = 0;
  // The sizes of runs and extended data stand before the characters, the data itself after them.
  // With `rich` false the bits are ignored and such bytes stay unread.
  if (rich && (flags & kRichText) && !U16(runs)) return false;
  if (rich && (flags & kExtended) && !U32(extended)) return false;
  if (count > 0 && !Characters(count, (flags & kHighByte) != 0, out)) return false;
  return Skip(4u * runs) && Skip(extended);
}

bool ContinuedReader::StringWithoutOptionBytes(std::string& out) {
  std::uint16_t count = 0;
  std::uint8_t flags = 0;
  if (!U16(count) || !U8(flags)) return false;
  Utf16Writer writer(out);
  for (std::uint16_t i = 0; i < count; ++i) {
    if (flags & kHighByte) {
      std::uint16_t unit = 0;
      if (!U16(unit)) return false;
      writer.Unit(unit);
    } else {
      std::uint8_t byte = 0;
      if (!U8(byte)) return false;
      writer.Latin1(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    }
  }
  return true;
}

bool ContinuedReader::ResultString(std::string& out) {
  const std::size_t start = out.size();
  // The start is kept for a second try. With the pieces 04 00 00 'a' 'b' and 'c' 'd', the first
  // try takes 'c' (0x63) for a flag byte, reads it as wide and runs out of bytes; the second reads
  // "abcd" and ends exactly at the end.
  const ContinuedReader from = *this;
  const bool read = String(2, false, out);
  if (read && AtEnd()) return true;
  std::string withOptionBytes = out.substr(start);
  out.resize(start);
  const ContinuedReader withOptionBytesAt = *this;
  *this = from;
  if (StringWithoutOptionBytes(out) && AtEnd()) return true;
  out.resize(start);
  *this = withOptionBytesAt;
  out += withOptionBytes;
  return read;
}

// `at` moves only on success, and then stands right behind the characters; `out` may hold part of
// a text after a failure.
bool ReadBiff8String(std::string_view data, std::size_t& at, int countBytes, std::string& out) {
  if (at > data.size()) return false;
  ContinuedReader reader;
  const std::string_view rest = data.substr(at);
  reader.Add(rest);
  if (!reader.String(countBytes, false, out)) return false;
  at += reader.Consumed();
  return true;
}

CodePageText::CodePageText(std::uint16_t codePage) {
  std::string name;
  switch (codePage) {
    case 367: name = "ASCII"; break;
    case 1200: name = "UTF-16LE"; break;
    case 10000:
    case 32768: name = "MACINTOSH"; break;
    case 32769: name = "CP1252"; break;
    default: name = "CP" + std::to_string(codePage); break;
  }
  m_converter = ::iconv_open("UTF-8", name.c_str());
  // A code page iconv does not know is read as CP1252. If that fails too, Append takes each byte
  // as the code point of the same number.
  if (m_converter == reinterpret_cast<iconv_t>(-1)) m_converter = ::iconv_open("UTF-8", "CP1252");
}

CodePageText::~CodePageText() {
  if (m_converter != reinterpret_cast<iconv_t>(-1)) ::iconv_close(m_converter);
}

void CodePageText::Append(std::string_view bytes, std::string& out) {
  if (IsAscii(bytes) || m_converter == reinterpret_cast<iconv_t>(-1)) {
    Utf16Writer(out).Latin1(bytes);
    return;
  }
  ::iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t done = ::iconv(m_converter, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    // E2BIG only means that the buffer is full: the next round goes on from `in`. Any other error
    // costs one byte, so the loop moves forward even on input that never decodes.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte that does not decode (or a sequence cut at the end).
      out += kReplacement;
      ++in;
      --inLeft;
      ::iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace sheet
