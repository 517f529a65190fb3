#pragma once
// The records of an Excel 97-2003 workbook stream (BIFF8, or BIFF5): the
// workbook globals (code page, date system, number formats, cell formats,
// sheets, shared strings), then the sheet "Sheet1" (its name in any letter
// case) cell by cell into a grid of texts:
//   LABELSST, LABEL, RSTRING        the text
//   NUMBER, RK, MULRK               the number, or the date when the cell's
//                                   format shows a date or time
//   BOOLERR                         the boolean or the error
//   FORMULA (+ STRING)              its cached result, as a plain cell of
//                                   that type
//   BLANK, MULBLANK                 empty
// The grid spans sheet row 1 and column A to the last cell that has a record.
// Records that contradict themselves (a string table shorter than it says,
// a cell naming a string past it, a record past the stream, no EOF record, a
// cell record cut short, a formula's text result missing or unreadable)
// refuse the workbook as damaged, saying how (WorkbookGrid::damage).

#include <string_view>

#include "XlsWorkbook.h"

namespace sheet {

WorkbookGrid ReadBiffWorkbook(std::string_view stream, const StopCheck& stop = {});

}  // namespace sheet
