#include "SheetCellText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace sheet {
namespace {

// 9999-12-31 in the 1900 system, and the 1904 system's day 0 there.
constexpr double kLastSerial1900 = 2958465;
constexpr double kDays1900To1904 = 1462;

// The civil date `days` after 1970-01-01 (H. Hinnant's days-to-civil).
void CivilDate(long long days, int& year, int& month, int& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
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

std::string SerialDateText(double serial, bool date1904) {
  // Days up to 9999-12-31 in either system.
  const double lastDay = date1904 ? kLastSerial1900 - kDays1900To1904 : kLastSerial1900;
  if (!(serial >= 0) || serial >= lastDay + 1) return NumberText(serial);
  long long day = static_cast<long long>(serial);
  // Rounded half to even, as the reference reader does.
  long long seconds = static_cast<long long>(std::nearbyint((serial - static_cast<double>(day)) * 86400.0));
  if (seconds >= 86400) {
    ++day;
    seconds -= 86400;
  }
  if (day > static_cast<long long>(lastDay)) return NumberText(serial);
  char text[40];
  const int hour = static_cast<int>(seconds / 3600), minute = static_cast<int>(seconds / 60 % 60),
            second = static_cast<int>(seconds % 60);
  if (day == 0) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, minute, second);
    return text;
  }
  int year = 1900, month = 2, dayOfMonth = 29;  // the 1900 system's day 60
  if (date1904 || day != 60) {
    // Days from 1970-01-01 of the civil (proleptic Gregorian) calendar.
    const long long epochDay = date1904 ? day - 24107 : day - (day < 60 ? 25568 : 25569);
    CivilDate(epochDay, year, month, dayOfMonth);
  }
  if (seconds == 0) {
    std::snprintf(text, sizeof text, "%d/%d/%d", year, month, dayOfMonth);
  } else {
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", year, month, dayOfMonth, hour, minute, second);
  }
  return text;
}

std::string BooleanText(bool value) { return value ? "-1" : "0"; }

std::string ErrorText(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return {};
  }
}

}  // namespace sheet
