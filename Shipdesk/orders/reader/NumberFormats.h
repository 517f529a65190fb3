#pragma once
// Which number formats show a cell's number as a date or a time: the
// built-in ones by their index, a workbook's own (its FORMAT records) by
// their format code.

#include <cstdint>
#include <string_view>

namespace sheet {

bool IsBuiltInDateFormat(std::uint16_t index);

// A format code (UTF-8) shows a date or time when it has more of the date and
// time letters (y m d h s, either case) than of the digit placeholders
// (0 # ?), counted outside quoted text, bracketed parts ([Red], [$-804],
// [h]) and characters taken literally after \ _ or *.
bool IsDateFormat(std::string_view code);

}  // namespace sheet
