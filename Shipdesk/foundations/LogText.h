#pragma once
// What a log line may carry: the session id is a bearer credential and never
// reaches a log, and one message is one line whatever bytes a page or a
// server put into it. Texts are code page 936 bytes; its double-byte
// characters never hold a byte below 0x40, so neither rule can cut one.

#include <string>
#include <string_view>

// The text with every session id replaced by "***":
// - every id this process was given (RememberSessionId), wherever it
//   stands, whole, in any of the encodings a line carries it in: as it is,
//   percent-encoded (a blank also as "+"), HTML-escaped or JSON-escaped;
// - the content of every sid element (any attributes, any namespace prefix,
//   any case), written as markup or HTML-escaped ("&lt;sid&gt;"); an
//   unclosed one hides everything after its start tag;
// - every value given to a sid name: "sid=", "sid = ", "sid:", "sid%3D",
//   "\"sid\":" and the like; a quoted value up to its closing quote, any
//   other up to the next "&", "#", quote, bracket, comma, semicolon,
//   backslash, blank or end (or their percent-encoded forms).
std::string MaskSessionIds(std::string_view text);

// Remembers a session id this process was given (the last few are kept), so
// that it is masked wherever it stands, blanks and "&" inside it included.
// An id shorter than 4 bytes is masked only where a sid name stands before it.
void RememberSessionId(std::string_view id);

// The text with every control byte (0x00 to 0x1F and 0x7F) written as an
// escape: "\r", "\n", "\t" and otherwise "\xHH".
std::string EscapeControlBytes(std::string_view text);
