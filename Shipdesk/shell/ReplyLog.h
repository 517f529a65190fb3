#pragma once
// How a service reply goes into the application log: the session id masked
// (a bearer credential does not belong in a log) and the text cut to a
// stated length, so a huge reply cannot flood the log.

#include <cstddef>
#include <string>
#include <string_view>

// Longest reply text written to the log, in bytes.
inline constexpr std::size_t kLoggedReplyMax = 2048;

// The reply (code page 936) with its session ids masked (MaskSessionIds), cut after kLoggedReplyMax bytes (never inside a double-byte
// character) with "...(N bytes)" naming the whole length.
std::string ReplyForLog(std::string_view reply);
