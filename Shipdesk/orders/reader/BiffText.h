#pragma once
// The texts of BIFF records, appended to a buffer as UTF-8:
//  - BIFF8 strings (a character count, a flag byte, optional rich-text runs
//    and extended data): characters are UTF-16 or "compressed" (their low
//    bytes only); a string longer than its record goes on in CONTINUE
//    records, each of which starts with a fresh flag byte where characters
//    go on, while runs and extended data go on without one. A formula's
//    text result (the STRING record) is also read as Gnumeric writes it,
//    without that byte (ResultString).
//  - BIFF5 8-bit strings in the workbook's code page.
// Malformed UTF-16 (a lone surrogate) becomes U+FFFD.

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheet {

// A record's data and the CONTINUE records that follow it, read in order.
class ContinuedReader {
 public:
  void Add(std::string_view data) { m_pieces.push_back(data); }
  bool AtEnd();
  bool U8(std::uint8_t& value);
  bool U16(std::uint16_t& value);
  bool U32(std::uint32_t& value);
  bool Skip(std::size_t count);
  // A BIFF8 string whose character count takes `countBytes` (1 or 2) bytes;
  // `rich` when the flags may announce runs and extended data (the shared
  // string table, RSTRING). False when the bytes end before the string does.
  bool String(int countBytes, bool rich, std::string& out);
  // A formula's text result: the BIFF8 string of a STRING record and its
  // CONTINUE records, read whole. Excel and LibreOffice start each CONTINUE
  // record with an option byte where the characters go on; Gnumeric does
  // not. The bytes tell which: with the option byte when that reads the
  // text and takes every byte, else without it when the bytes are exactly
  // the characters left at the string's own width, else with it when that
  // reads the text at all. False when neither reads it.
  bool ResultString(std::string& out);
  // Bytes read so far, over all pieces.
  std::size_t Consumed() const;

 private:
  // The current piece has no bytes left: moves to the next one.
  bool NextPiece();
  bool Characters(std::size_t count, bool wide, std::string& out);
  // The same string with its characters going on across the pieces at one
  // width, without option bytes.
  bool StringWithoutOptionBytes(std::string& out);

  std::vector<std::string_view> m_pieces;
  std::size_t m_piece = 0;
  std::size_t m_at = 0;
};

// One BIFF8 string from a single record's bytes at `at` (advanced past it).
bool ReadBiff8String(std::string_view data, std::size_t& at, int countBytes, std::string& out);

// BIFF5 texts: bytes in the workbook's code page (its CODEPAGE record).
class CodePageText {
 public:
  explicit CodePageText(std::uint16_t codePage = 1252);
  ~CodePageText();
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;
  void Append(std::string_view bytes, std::string& out);

 private:
  iconv_t m_converter = reinterpret_cast<iconv_t>(-1);
};

}  // namespace sheet
