#pragma once
// Hot keys of the server menu: "modifier+key" in Windows virtual-key codes
// ("17+65" is Ctrl+A, "65" alone is A).

#include <QKeySequence>

#include "platform/WinTypes.h"

class CLogger;

inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;

// The C library's atoi without its undefined overflow: leading blanks, a
// sign, then digits; values beyond 32 bits saturate; no digits give 0.
int DecimalValue(const char* text);

// The modifier and key of `text`. One modifier at most (16 Shift, 17 Ctrl,
// 18 Alt); another one logs "%d为系统不支持的热键码！" and gives FALSE.
BOOL ParseHotKey(const char* text, UINT& modifiers, UINT& key, CLogger* log);

// The key sequence of a parsed hot key, or an empty one when the key code is
// no key, or when the key would take plain typing away from pages and fields
// (a key without Ctrl or Alt other than F1 to F24).
QKeySequence HotKeySequence(UINT modifiers, UINT key);
