#include "SheetCellText.h"

#include <freexl.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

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

// "%.15G" from the shortest digits that read back as `value`, when there are
// at most 15 of them: rounding the value to 15 digits then gives those same
// digits (a double is closer to them than half a unit of the 15th digit), and
// this is much cheaper than rounding it. Empty when there are more, and for
// subnormal numbers, whose digits are too few for that.
std::string ShortNumberText(double value) {
  if (value != 0 && !std::isnormal(value)) return {};
  char text[40];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  if (error != std::errc()) return {};
  // d[.ddd]e±XX
  const std::string_view form(text, static_cast<size_t>(end - text));
  const size_t e = form.find('e');
  if (e == std::string_view::npos) return {};  // inf, nan
  const bool negative = form[0] == '-';
  std::string digits;
  for (char c : form.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  if (digits.size() > 15) return {};
  int exponent = 0;
  std::from_chars(form.data() + e + (form[e + 1] == '+' ? 2 : 1), form.data() + form.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 15) {  // %G's choice for precision 15
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char power[16];
    std::snprintf(power, sizeof power, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + power;
  }
  if (exponent < 0) return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const size_t whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

}  // namespace

std::string NumberText(double value) {
  if (std::string text = ShortNumberText(value); !text.empty()) return text;
  // printf's "%.15G", through std::to_chars (the same digits, as C requires
  // of both) and upper case as "G" writes it.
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
