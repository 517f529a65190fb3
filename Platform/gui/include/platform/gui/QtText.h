#pragma once
// The system's narrow texts (code page 936 bytes) at the Qt boundary.

#include <QString>

#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace platform::gui {

inline QString AnsiToQString(std::string_view ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }
inline std::string QStringToAnsi(const QString& text) { return Utf16ToAnsi(text.toStdU16String()); }

}  // namespace platform::gui
