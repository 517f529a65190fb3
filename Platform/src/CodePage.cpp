#include "platform/CodePage.h"
#include "platform/Utf8Write.h"

#include <iconv.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
// UTF-16 in the machine's own byte order, so that iconv reads and writes
// char16_t strings in place.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One iconv descriptor per thread and direction: opening one costs far more
// than a short conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
    if (m_cd == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(m_cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // One conversion of a short text into `out` (room for `outSize` bytes):
  // the count of input bytes used and of bytes written; `error` is the
  // reason it stopped early (EILSEQ, EINVAL), 0 when it used all.
  size_t ConvertOnce(const char* in, size_t inLength, char* out, size_t outSize, size_t& written, int& error) {
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inLength;
    char* outPtr = out;
    size_t outLeft = outSize;
    error = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ? errno : 0;
    written = outSize - outLeft;
    return inLength - inLeft;
  }

  // Converts as much as it can, appending to `out`. Returns the count of input
  // bytes used; stops at the first sequence it cannot convert (or an
  // incomplete one at the end).
  template <typename StringT>
  size_t Convert(const char* in, size_t inLength, StringT& out) {
    using Unit = typename StringT::value_type;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inLength;
    Unit buffer[8192 / sizeof(Unit)];
    while (inLeft > 0) {
      char* outPtr = reinterpret_cast<char*>(buffer);
      size_t outLeft = sizeof buffer;
      const size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
      // iconv writes whole characters only, hence whole units.
      out.append(buffer, static_cast<size_t>(outPtr - reinterpret_cast<char*>(buffer)) / sizeof(Unit));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return inLength - inLeft;
  }

 private:
  iconv_t m_cd;
};

Converter& AnsiDecoder() {
  thread_local Converter converter(kUtf16, "CP936");
  return converter;
}

// Code page 936 straight from and to UTF-8, for long texts: the same tables
// as through UTF-16, one pass fewer.
Converter& AnsiToUtf8Decoder() {
  thread_local Converter converter("UTF-8", "CP936");
  return converter;
}

Converter& Utf8ToAnsiEncoder() {
  thread_local Converter converter("CP936", "UTF-8");
  return converter;
}

Converter& AnsiEncoder() {
  thread_local Converter converter("CP936", kUtf16);
  return converter;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }


// Decodes one UTF-8 sequence at `pos`. A malformed sequence yields U+FFFD and
// consumes its maximal valid prefix (at least one byte), the Unicode practice
// that Windows follows.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t length = 0;
  char32_t cp = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return kReplacement;
  }
  size_t i = pos + 1;
  for (size_t n = 1; n < length; ++n, ++i) {
    const unsigned char lo = n == 1 ? low : 0x80;
    const unsigned char hi = n == 1 ? high : 0xBF;
    if (i >= text.size() || byte(i) < lo || byte(i) > hi) {
      pos = i;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  pos = i;
  return cp;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string text;
  text.reserve(ansi.size());  // one unit a byte at most
  Converter& decoder = AnsiDecoder();
  size_t pos = 0;
  while (pos < ansi.size()) {
    pos += decoder.Convert(ansi.data() + pos, ansi.size() - pos, text);
    if (pos < ansi.size()) {
      // A byte that starts no character of the code page, or a lead byte
      // without its trail byte.
      text.push_back(u'?');
      ++pos;
    }
  }
  return text;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  const char* bytes = reinterpret_cast<const char*>(utf16.data());
  const size_t size = utf16.size() * sizeof(char16_t);
  std::string ansi;
  ansi.reserve(size);  // two bytes a unit at most
  Converter& encoder = AnsiEncoder();
  size_t pos = 0;
  while (pos < size) {
    pos += encoder.Convert(bytes + pos, size - pos, ansi);
    if (pos < size) {
      ansi.push_back(kAnsiDefaultChar);
      const size_t unit = pos / 2;
      const bool pair = IsHighSurrogate(utf16[unit]) && unit + 1 < utf16.size() &&
                        IsLowSurrogate(utf16[unit + 1]);
      pos += pair ? 4 : 2;
    }
  }
  return ansi;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string text;
  text.reserve(utf8.size());
  // Through a small buffer, as Utf16ToUtf8 does.
  char16_t buffer[2048];
  char16_t* out = buffer;
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (out > buffer + std::size(buffer) - 2) {
      text.append(buffer, static_cast<size_t>(out - buffer));
      out = buffer;
    }
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
  }
  text.append(buffer, static_cast<size_t>(out - buffer));
  return text;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string text;
  text.reserve(utf16.size() * 3);  // three bytes a unit at most (a pair: four)
  // Through a small buffer: reserved pages are touched only when written.
  char buffer[4096];
  char* out = buffer;
  for (size_t i = 0; i < utf16.size(); ++i) {
    if (out > buffer + sizeof buffer - 4) {
      text.append(buffer, static_cast<size_t>(out - buffer));
      out = buffer;
    }
    const char16_t unit = utf16[i];
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      out = PutUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out = PutUtf8(out, kReplacement);
    } else {
      out = PutUtf8(out, unit);
    }
  }
  text.append(buffer, static_cast<size_t>(out - buffer));
  return text;
}

namespace {

// The narrow conversions read tables filled from iconv one character at a
// time, on first use of each character: iconv's converters between code page
// 936 and UTF-8 keep no state from one character to the next, so a text
// converted character by character gives what iconv gives for the whole text,
// at a fraction of the cost. An entry holds its output bytes (up to six), their
// count and its kind; entries are shared by all threads (filling one twice
// gives the same value).
using Entry = std::uint64_t;
constexpr Entry kUnknown = 0;
enum Kind : unsigned { kChar = 1, kLacking = 2, kLead = 3, kInvalid = 4 };
// An encoder entry's flag: the character's 936 form decodes back to it and has
// bytes of 0x80 and above only, or is the same single ASCII byte.
constexpr Entry kExact = 1u << 7;

constexpr Entry MakeEntry(unsigned kind, const char* bytes, size_t count) {
  Entry entry = kind | (static_cast<Entry>(count) << 4);
  for (size_t i = 0; i < count; ++i) entry |= static_cast<Entry>(static_cast<unsigned char>(bytes[i])) << (16 + 8 * i);
  return entry;
}
unsigned KindOf(Entry entry) { return entry & 0x0F; }
size_t CountOf(Entry entry) { return (entry >> 4) & 0x07; }
void AppendBytes(std::string& out, Entry entry) {
  char bytes[6];
  const size_t count = CountOf(entry);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(entry >> (16 + 8 * i));
  out.append(bytes, count);
}

constexpr size_t kMaxEntryBytes = 6;

std::atomic<Entry> g_encoded[0x10000];  // by BMP code point
std::atomic<Entry> g_decodedByte[0x100];  // by byte: a character, a lead byte or invalid
std::atomic<Entry> g_decodedPair[0x10000];  // by lead byte and next byte
// Whether ASCII stays the same bytes both ways, so that runs of it are copied:
// 0 not yet known, 1 yes, 2 no.
std::atomic<int> g_asciiSame{0};

bool AsciiSame() {
  int same = g_asciiSame.load(std::memory_order_relaxed);
  if (same == 0) {
    char ascii[128], out[256];
    for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
    size_t written = 0;
    int error = 0;
    bool ok = Utf8ToAnsiEncoder().ConvertOnce(ascii, 128, out, sizeof out, written, error) == 128 && written == 128 &&
              std::memcmp(out, ascii, 128) == 0;
    ok = ok && AnsiToUtf8Decoder().ConvertOnce(ascii, 128, out, sizeof out, written, error) == 128 && written == 128 &&
         std::memcmp(out, ascii, 128) == 0;
    same = ok ? 1 : 2;
    g_asciiSame.store(same, std::memory_order_relaxed);
  }
  return same == 1;
}

// The encoder entry of the character whose UTF-8 form is `utf8`.
Entry EncodeCharacter(std::string_view utf8) {
  char out[16];
  size_t written = 0;
  int error = 0;
  if (Utf8ToAnsiEncoder().ConvertOnce(utf8.data(), utf8.size(), out, sizeof out, written, error) != utf8.size() ||
      error != 0 || written > kMaxEntryBytes) {
    return MakeEntry(kLacking, nullptr, 0);
  }
  // Taken without a byte written: iconv drops Unicode's language tag
  // characters (U+E0000 to U+E007F), as Unicode advises where language
  // does not matter, and so does the way through UTF-16.
  if (written == 0) return MakeEntry(kChar, nullptr, 0);
  Entry entry = MakeEntry(kChar, out, written);
  char back[16];
  size_t backWritten = 0;
  const bool highBytes = written == 2 && static_cast<unsigned char>(out[0]) >= 0x80 &&
                         static_cast<unsigned char>(out[1]) >= 0x80;
  const bool sameAscii = utf8.size() == 1 && written == 1 && out[0] == utf8[0];
  if ((highBytes || sameAscii) &&
      AnsiToUtf8Decoder().ConvertOnce(out, written, back, sizeof back, backWritten, error) == written &&
      std::string_view(back, backWritten) == utf8) {
    entry |= kExact;
  }
  return entry;
}

Entry EncodedEntry(char32_t cp, std::string_view utf8) {
  if (cp >= 0x10000) return EncodeCharacter(utf8);
  Entry entry = g_encoded[cp].load(std::memory_order_relaxed);
  if (entry == kUnknown) {
    entry = EncodeCharacter(utf8);
    g_encoded[cp].store(entry, std::memory_order_relaxed);
  }
  return entry;
}

// The decoder entry of one byte, or of a lead byte and the byte after it.
Entry DecodeBytes(const char* bytes, size_t count) {
  char out[16];
  size_t written = 0;
  int error = 0;
  const size_t used = AnsiToUtf8Decoder().ConvertOnce(bytes, count, out, sizeof out, written, error);
  if (used == count && written > 0 && written <= kMaxEntryBytes) return MakeEntry(kChar, out, written);
  if (count == 1 && used == 0 && error == EINVAL) return MakeEntry(kLead, nullptr, 0);
  // A pair of which iconv took one byte only would need iconv's own view;
  // it is never seen for code page 936 and is treated as not decoding.
  return MakeEntry(kInvalid, nullptr, 0);
}

Entry DecodedEntry(std::atomic<Entry>& slot, const char* bytes, size_t count) {
  Entry entry = slot.load(std::memory_order_relaxed);
  if (entry == kUnknown) {
    entry = DecodeBytes(bytes, count);
    slot.store(entry, std::memory_order_relaxed);
  }
  return entry;
}

// The length of the run of ASCII bytes at the start of `text`.
size_t AsciiRun(std::string_view text) {
  size_t n = 0;
  for (; n + 8 <= text.size(); n += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + n, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (n < text.size() && static_cast<unsigned char>(text[n]) < 0x80) ++n;
  return n;
}

// Copies the run of ASCII bytes at `pos` of `in` to `out` (for when ASCII is
// the same bytes in both code pages); true when the run ends the text.
bool CopyAsciiRun(std::string_view in, size_t& pos, std::string& out) {
  const size_t run = AsciiRun(in.substr(pos));
  out.append(in.data() + pos, run);
  pos += run;
  return pos == in.size();
}

// Appends the 936 form of well-formed UTF-8; false (with `ansi` partly
// written) at the first malformed sequence.
bool AppendWellFormedUtf8ToAnsi(std::string_view utf8, std::string& ansi) {
  const bool asciiSame = AsciiSame();
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (asciiSame && CopyAsciiRun(utf8, pos, ansi)) break;
    const size_t at = pos;
    const char32_t cp = DecodeUtf8(utf8, pos);
    const std::string_view character = utf8.substr(at, pos - at);
    if (cp == kReplacement && character != "\xEF\xBF\xBD") return false;
    const Entry entry = EncodedEntry(cp, character);
    if (KindOf(entry) == kChar) {
      AppendBytes(ansi, entry);
    } else {
      ansi.push_back(kAnsiDefaultChar);  // a character 936 lacks: one default character for it
    }
  }
  return true;
}

}  // namespace

void AppendUtf8ToAnsiText(std::string_view utf8, std::string& ansi) {
  const size_t had = ansi.size();
  if (!AppendWellFormedUtf8ToAnsi(utf8, ansi)) {
    // Malformed input takes the path through UTF-16, which decides what each
    // malformed sequence becomes.
    ansi.resize(had);
    ansi += Utf16ToAnsi(Utf8ToUtf16(utf8));
  }
}

std::string Utf8ToAnsiText(std::string_view utf8) {
  std::string ansi;
  ansi.reserve(utf8.size());  // never longer than the UTF-8 text
  AppendUtf8ToAnsiText(utf8, ansi);
  return ansi;
}

void AppendAnsiToUtf8Text(std::string_view ansi, std::string& text) {
  // As AnsiToUtf16, whose result holds no surrogates to replace: a byte that
  // starts no character, or a lead byte without its trail byte, is "?".
  const bool asciiSame = AsciiSame();
  size_t pos = 0;
  while (pos < ansi.size()) {
    if (asciiSame && CopyAsciiRun(ansi, pos, text)) break;
    const auto byte = static_cast<unsigned char>(ansi[pos]);
    Entry entry = DecodedEntry(g_decodedByte[byte], ansi.data() + pos, 1);
    size_t used = 1;
    if (KindOf(entry) == kLead) {
      if (pos + 1 < ansi.size()) {
        const auto next = static_cast<unsigned char>(ansi[pos + 1]);
        entry = DecodedEntry(g_decodedPair[byte << 8 | next], ansi.data() + pos, 2);
        used = 2;
      } else {
        entry = MakeEntry(kInvalid, nullptr, 0);
      }
    }
    if (KindOf(entry) == kChar) {
      AppendBytes(text, entry);
      pos += used;
    } else {
      text.push_back('?');
      ++pos;
    }
  }
}

std::string AnsiToUtf8Text(std::string_view ansi) {
  std::string text;
  text.reserve(ansi.size() * 3 / 2);
  AppendAnsiToUtf8Text(ansi, text);
  return text;
}

bool Utf8SurvivesAnsi(std::string_view utf8) {
  if (!AsciiSame()) return false;
  size_t pos = 0;
  while (pos < utf8.size()) {
    pos += AsciiRun(utf8.substr(pos));
    if (pos == utf8.size()) break;
    const size_t at = pos;
    const char32_t cp = DecodeUtf8(utf8, pos);
    const std::string_view character = utf8.substr(at, pos - at);
    if (cp == kReplacement && character != "\xEF\xBF\xBD") return false;
    if (!(EncodedEntry(cp, character) & kExact)) return false;
  }
  return true;
}

}  // namespace platform
