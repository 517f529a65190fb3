#include "SheetCellText.h"

#include <freexl.h>

#include <cctype>
#include <charconv>
#include <cstdio>

namespace sheet {
namespace {

// "0005" -> "5"; the whole text when it is not all digits.
std::string WithoutLeadingZeros(const std::string& digits) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  return digits.substr(first);
}

bool AllDigits(const std::string& text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "HH:MM:SS" at `from` -> "H:MM:SS"; empty when the shape differs.
std::string TimeText(const std::string& text, size_t from) {
  if (text.size() != from + 8 || !AllDigits(text, from, 2) || text[from + 2] != ':' || !AllDigits(text, from + 3, 2) ||
      text[from + 5] != ':' || !AllDigits(text, from + 6, 2)) {
    return {};
  }
  return WithoutLeadingZeros(text.substr(from, 2)) + text.substr(from + 2, 6);
}

}  // namespace

std::string NumberText(double value) {
  // printf's "%.15G", through std::to_chars (the same digits, as C requires
  // of both, at a fraction of the cost) and upper case as "G" writes it.
  char text[40];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  if (error != std::errc()) {
    std::snprintf(text, sizeof text, "%.15G", value);
    return text;
  }
  for (char* p = text; p != end; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return std::string(text, end);
}

std::string DateTimeText(const std::string& isoText) {
  const std::string& t = isoText;
  const bool hasDate = t.size() >= 10 && AllDigits(t, 0, 4) && t[4] == '-' && AllDigits(t, 5, 2) && t[7] == '-' &&
                       AllDigits(t, 8, 2);
  if (!hasDate) {
    const std::string time = TimeText(t, 0);
    return time.empty() ? t : time;
  }
  const std::string date = t.substr(0, 4) + "/" + WithoutLeadingZeros(t.substr(5, 2)) + "/" +
                           WithoutLeadingZeros(t.substr(8, 2));
  if (t.size() == 10) return date;
  const std::string time = t[10] == ' ' ? TimeText(t, 11) : std::string();
  return time.empty() ? t : date + " " + time;
}

std::string CellText(const FreeXL_CellValue_str& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT: return std::to_string(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return NumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return cell.value.text_value ? cell.value.text_value : "";
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: return cell.value.text_value ? DateTimeText(cell.value.text_value) : "";
    default: return {};  // blank
  }
}

}  // namespace sheet
