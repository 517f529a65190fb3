#include "OrderTextEncoder.h"

#include <algorithm>

#include "Base64.h"
#include "UrlEncode.h"
#include "platform/CodePage.h"
#include "platform/HugePages.h"

namespace {

// Pieces that stay in the cache.
constexpr std::size_t kPiece = 48 << 10;

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void OrderTextEncoder::Reserve(std::size_t bytes) { platform::ReserveLarge(m_encoded, bytes); }

void OrderTextEncoder::Add(std::string_view utf8) {
  if (m_ended || Over()) return;
  if (const std::size_t nul = utf8.find('\0'); nul != std::string_view::npos) {
    utf8 = utf8.substr(0, nul);
    m_ended = true;
  }
  std::string_view text = utf8;
  if (!m_pending.empty()) {
    m_pending.append(utf8);
    text = m_pending;
  }
  // A piece may end before any byte that is no continuation byte: there,
  // converting in pieces gives what converting the whole gives. Unless the
  // text has ended, its last character waits for what may follow, and so
  // do continuation bytes after an ASCII byte (a malformed run converts as
  // one).
  std::size_t ready = text.size();
  if (!m_ended) {
    while (ready > 0 && Continues(text[ready - 1])) --ready;
    if (ready > 0 && static_cast<unsigned char>(text[ready - 1]) >= 0x80) --ready;
  }
  Encode(text.substr(0, ready));
  std::string rest(text.substr(ready));
  m_pending = std::move(rest);
}

void OrderTextEncoder::Encode(std::string_view utf8) {
  const CBase64 base64;
  const CURLEncode url;
  for (std::size_t pos = 0; pos < utf8.size() && !Over();) {
    std::size_t end = std::min(pos + kPiece, utf8.size());
    while (end < utf8.size() && Continues(utf8[end])) ++end;
    platform::AppendUtf8ToAnsiText(utf8.substr(pos, end - pos), m_ansi);
    pos = end;
    // Base64 takes whole groups of three; the rest waits for the next piece.
    const std::size_t ready = m_ansi.size() / 3 * 3;
    m_base64.clear();
    base64.EncodeAppend(std::string_view(m_ansi).substr(0, ready), m_base64);
    url.EncodeAppend(m_base64, m_encoded);
    m_ansi.erase(0, ready);
  }
}

CString OrderTextEncoder::Finish() {
  if (Over()) return CString();
  m_ended = true;
  Encode(m_pending);
  m_pending.clear();
  m_base64.clear();
  CBase64().EncodeAppend(m_ansi, m_base64);
  CURLEncode().EncodeAppend(m_base64, m_encoded);
  m_ansi.clear();
  m_ended = false;
  return std::move(m_encoded);
}
