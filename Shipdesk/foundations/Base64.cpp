#include "Base64.h"

#include <cstddef>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes the Base64 of `length` bytes to `out`; returns the count written.
size_t EncodeBytes(const BYTE* in, size_t length, char* out) {
  size_t written = 0;
  size_t i = 0;
  for (; i + 2 < length; i += 3) {
    out[written++] = kAlphabet[in[i] >> 2];
    out[written++] = kAlphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
    out[written++] = kAlphabet[((in[i + 1] & 0x0F) << 2) | (in[i + 2] >> 6)];
    out[written++] = kAlphabet[in[i + 2] & 0x3F];
  }
  const size_t rest = length - i;
  if (rest > 0) {
    const BYTE second = rest == 2 ? in[i + 1] : 0;
    out[written++] = kAlphabet[in[i] >> 2];
    out[written++] = kAlphabet[((in[i] & 0x03) << 4) | (second >> 4)];
    out[written++] = rest == 2 ? kAlphabet[(second & 0x0F) << 2] : '=';
    out[written++] = '=';
  }
  return written;
}

}  // namespace

CBase64::~CBase64() = default;

CString CBase64::Encode(CString text) const {
  CString encoded;
  EncodeAppend(text, encoded);
  return encoded;
}

void CBase64::EncodeAppend(std::string_view bytes, std::string& out) const {
  const size_t had = out.size();
  out.resize(had + (bytes.size() + 2) / 3 * 4);
  EncodeBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), out.data() + had);
}

void CBase64::EncodeDigest(char* out, const BYTE* digest, int* length) const {
  constexpr size_t kDigestLength = 16;
  const size_t written = out && digest ? EncodeBytes(digest, kDigestLength, out) : 0;
  if (length) *length = static_cast<int>(written);
}
