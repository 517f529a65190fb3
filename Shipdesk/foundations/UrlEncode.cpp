#include "UrlEncode.h"

#include <array>

#include "platform/CodePage.h"

namespace {

constexpr char kReserved[] = "\"<>%\\^[]`+$,@:;/!#?=&*()";
static_assert(sizeof kReserved - 1 == 24);

constexpr char kHexDigits[] = "0123456789ABCDEF";

// NeedsEscape's answer for every byte value, so that long texts cost one look-up a byte.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = c < 33 || c > 122;
  for (const char* p = kReserved; *p; ++p) table[static_cast<unsigned char>(*p)] = true;
  return table;
}();

void AppendEscape(std::string& out, unsigned char c) {
  out.push_back('%');
  out.push_back(kHexDigits[c >> 4]);
  out.push_back(kHexDigits[c & 0x0F]);
}

bool IsAsciiAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

CURLEncode::~CURLEncode() = default;

std::string CURLEncode::Encode(const char* text) const {
  std::string encoded;
  if (!text) return encoded;
  const std::string_view bytes(text);
  encoded.reserve(bytes.size());  // most bytes go out as they are
  EncodeAppend(bytes, encoded);
  return encoded;
}

void CURLEncode::EncodeAppend(std::string_view text, std::string& out) const {
  // Runs of bytes that stay go out in one append.
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (kEscaped[c]) {
      out.append(text.data() + run, i - run);
      AppendEscape(out, c);
      run = i + 1;
    }
  }
  out.append(text.data() + run, text.size() - run);
}

bool CURLEncode::NeedsEscape(unsigned char c) const {
  return kEscaped[c];
}

std::string CURLEncode::EncodeChar(unsigned char c) const { return "%" + ToHex(c); }

std::string CURLEncode::ToHex(unsigned char c) const { return {kHexDigits[c >> 4], kHexDigits[c & 0x0F]}; }

std::string UrlEncodeUtf8(const char* ansiText) {
  std::string encoded;
  if (!ansiText) return encoded;
  for (const char byte : platform::AnsiToUtf8Text(ansiText)) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsAsciiAlphanumeric(c)) {
      encoded.push_back(byte);
    } else if (c == ' ') {
      encoded.push_back('+');
    } else {
      AppendEscape(encoded, c);
    }
  }
  return encoded;
}
