#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4), no
// line breaks.

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class CBase64 {
 public:
  virtual ~CBase64();

  // The text's bytes, all of them (embedded NULs included).
  CString Encode(CString text) const;
  // The same, appended to `out` (for a long text encoded in pieces: every
  // piece but the last a multiple of three bytes).
  void EncodeAppend(std::string_view bytes, std::string& out) const;
  // Exactly 24 characters for a 16-byte digest, written without a terminator:
  // the caller passes a zeroed buffer of more than 24 bytes.
  void EncodeDigest(char* out, const BYTE* digest, int* length) const;
};
