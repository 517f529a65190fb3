#pragma once
// The text handed to the order-import page, made piece by piece as the
// order JSON grows: the JSON (UTF-8) in code page 936, Base64-encoded, then
// percent-encoded for a form field, taken up to the JSON's first NUL as
// Utf8ToAnsi converts it. Encoding in pieces gives what encoding the whole
// text at once gives.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class OrderTextEncoder {
 public:
  // Encoding stops soon after the encoded text passes `limit` bytes (Over()).
  explicit OrderTextEncoder(std::size_t limit = SIZE_MAX) : m_limit(limit) {}
  // More of the JSON text.
  void Add(std::string_view utf8);
  // Whether the encoded text has passed its limit; nothing more is encoded.
  bool Over() const { return m_encoded.size() > m_limit; }
  // The encoded text so far: all of it but the last few bytes of the JSON,
  // which wait for what follows (at most 12 encoded bytes).
  std::size_t Size() const { return m_encoded.size(); }
  // Room for `bytes` of encoded text.
  void Reserve(std::size_t bytes);
  // The whole encoded text (empty when it went over its limit).
  CString Finish();

 private:
  // Converts and encodes `utf8`, which ends before a byte that starts a
  // character (or at the end of the text).
  void Encode(std::string_view utf8);

  std::size_t m_limit;
  std::string m_pending;  // JSON bytes whose character may go on in the next piece
  std::string m_ansi;     // code page 936 bytes short of a group of three
  std::string m_base64;   // one piece's Base64, reused
  CString m_encoded;
  bool m_ended = false;   // the JSON's NUL was met
};
