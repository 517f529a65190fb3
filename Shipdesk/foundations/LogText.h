#pragma once
// What a log line may carry: the session id is a bearer credential and never
// reaches a log, and one message is one line whatever bytes a page or a
// server put into it. Texts are code page 936 bytes; its double-byte
// characters never hold a byte below 0x40, so neither rule can cut one.

#include <string>
#include <string_view>

// The text with the content of every sid element (any attributes, any
// namespace prefix, any case) replaced by "***", and with every "sid=" value
// of an address (up to the next "&", "#", quote, blank or end) replaced by
// "***". An unclosed sid element hides everything after its start tag.
std::string MaskSessionIds(std::string_view text);

// The text with every control byte (0x00 to 0x1F and 0x7F) written as an
// escape: "\r", "\n", "\t" and otherwise "\xHH".
std::string EscapeControlBytes(std::string_view text);
