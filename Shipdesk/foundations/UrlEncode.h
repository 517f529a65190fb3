#pragma once
// Percent-encoding of byte texts for the company's services.

#include <string>
#include <string_view>

class CURLEncode {
 public:
  virtual ~CURLEncode();

  // Every byte that NeedsEscape becomes "%" and two upper-case hex digits;
  // "" for a null text.
  std::string Encode(const char* text) const;
  // The same for all bytes of `text` (a NUL too), appended to `out`.
  void EncodeAppend(std::string_view text, std::string& out) const;
  // The 24 reserved characters and every byte below 33 or above 122: only
  // letters, digits, apostrophe, hyphen, full stop and underscore stay.
  bool NeedsEscape(unsigned char c) const;
  std::string EncodeChar(unsigned char c) const;
  std::string ToHex(unsigned char c) const;
};

// Form encoding: the ANSI (code page 936) text as UTF-8, letters and digits
// unchanged, space as "+", every other byte as "%XX". "" for a null text.
// Bytes that code page 936 cannot decode become "?" first (so "%3F").
std::string UrlEncodeUtf8(const char* ansiText);
