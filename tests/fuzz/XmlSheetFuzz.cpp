// Excel 2003 XML order sheets the whole way the import reads them: the file
// checks, the stream reader with its row and cell placement, and the order
// JSON. (xml_sheet_rows_fuzz runs the reader alone, in memory, many times
// faster.)
#include <cstdlib>

#include "SheetFuzzInput.h"

// What is no XML goes to the .xls helper; here it answers "no workbook" at
// once, so the runs stay with the XML reading (xls_sheet_fuzz has the rest).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SHIPDESK_SHEET_READER", "/bin/false", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ImportSheetBytes(data, size);
  return 0;
}
