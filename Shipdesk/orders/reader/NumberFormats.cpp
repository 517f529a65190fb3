/*
 * Tells date and time formats from plain number formats without keeping any state, by index ranges
 * or by one left-to-right scan of the format code.
 */
#include "NumberFormats.h"

namespace sheet {

bool IsBuiltInDateFormat(std::uint16_t index) {
  // 14-22 dates and times, 45-47 minutes and seconds; 27-36 and 50-58 the
  // dates of East Asian versions, 71-81 those of the Thai version.
  return (index >= 14 && index <= 22) || (index >= 27 && index <= 36) || (index >= 45 && index <= 47) ||
         (index >= 50 && index <= 58) || (index >= 71 && index <= 81);
}

bool IsDateFormat(std::string_view code) {
  int dateLetters = 0;
  int digits = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    switch (c) {
      case '"': {
        const std::size_t end = code.find('"', i + 1);
        // An unclosed quote skips the rest of the code; otherwise the loop's own ++i steps past
        // the closing one.
        i = end == std::string_view::npos ? code.size() : end;
        break;
      }
      case '[': {
        const std::size_t end = code.find(']', i + 1);
        i = end == std::string_view::npos ? code.size() : end;
        break;
      }
      case '\\':
      case '_':
      case '*': ++i; break;
      case 'y': case 'Y': case 'm': case 'M': case 'd': case 'D': case 'h': case 'H': case 's': case 'S':
        ++dateLetters;
        break;
      case '0': case '#': case '?': ++digits; break;
      default: break;
    }
  }
  // A tie is no date: "General" counts 0 to 0, while "mm:ss.0" counts 4 to 1 and is one.
  return dateLetters > digits;
}

}  // namespace sheet
