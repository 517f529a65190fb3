#pragma once
// The text of one .xls cell as the import delivers it: the forms the design's
// provider wrote when it turned a cell's value into text (a Chinese system's
// variant-to-string conversion), decided here once:
//   integer            13800138000
//   number             up to 15 significant digits, no trailing zeros: 1.5, 0.1, -2.25, 1E+20
//   date               2024/5/1
//   date and time      2024/5/1 8:05:09
//   time only          8:05:09
//   boolean            -1 (true), 0 (false): a boolean value converted as a
//                      number, as the conversion does without its "True"/"False" flag
//   error              #DIV/0!, #N/A, ... (the error's name)
//   text               the cell's text (UTF-8 here; the reader converts it)
//   blank              the empty text
// Each cell is read by its own type: no column type is guessed. A formula
// cell gives its cached result in the form of a plain cell of that type.

#include <cstdint>
#include <string>

namespace sheet {

// A number as the provider writes it (see above).
std::string NumberText(double value);
// A number in a date or time format: days since the workbook's epoch (the
// 1900 system counts 1900-01-01 as day 1 and keeps its 29 February 1900; the
// 1904 system counts 1904-01-01 as day 0), the fraction the time of day, to
// the nearest second. Date only at midnight, time only on day 0. A number
// that is no date from day 1 to 9999-12-31 keeps the number's form.
std::string SerialDateText(double serial, bool date1904);
std::string BooleanText(bool value);
// The name of a cell error code; empty for an unknown code.
std::string ErrorText(std::uint8_t code);

}  // namespace sheet
