#pragma once
// Conversions between the system's narrow texts (bytes of code page 936, GBK) and
// UTF-8 / UTF-16. They follow the Windows conversion calls made without flags:
// any input is accepted, bytes that do not decode become U+FFFD (from UTF-8) or
// "?" (from code page 936), and characters that code page 936 lacks become its
// default character "?". Unicode's language tags (U+E0000 to U+E007F) are
// dropped, as iconv drops them.

#include <string>
#include <string_view>

#include "platform/PlatformExport.h"

namespace platform {

PLATFORM_EXPORT std::u16string AnsiToUtf16(std::string_view ansi);
PLATFORM_EXPORT std::string Utf16ToAnsi(std::u16string_view utf16);

PLATFORM_EXPORT std::u16string Utf8ToUtf16(std::string_view utf8);
PLATFORM_EXPORT std::string Utf16ToUtf8(std::u16string_view utf16);

// Shorthands for the wire: UTF-8 <-> code page 936 through UTF-16.
PLATFORM_EXPORT std::string Utf8ToAnsiText(std::string_view utf8);
PLATFORM_EXPORT std::string AnsiToUtf8Text(std::string_view ansi);
// The same, appended to a text the caller reuses.
PLATFORM_EXPORT void AppendUtf8ToAnsiText(std::string_view utf8, std::string& ansi);
PLATFORM_EXPORT void AppendAnsiToUtf8Text(std::string_view ansi, std::string& text);

// True when `utf8` is well-formed and code page 936 holds every character of
// it in a form that converts back to the same character, made of bytes 0x80
// and above (two per character) except for ASCII, which stays itself: the
// text's 936 form then has ASCII bytes exactly where the text has, and
// AnsiToUtf8Text(Utf8ToAnsiText(utf8)) == utf8.
PLATFORM_EXPORT bool Utf8SurvivesAnsi(std::string_view utf8);

// The default character written for a character code page 936 cannot hold.
inline constexpr char kAnsiDefaultChar = '?';

}  // namespace platform
