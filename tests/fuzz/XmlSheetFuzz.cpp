// Excel 2003 XML order sheets the whole way the import reads them: the file
// checks, the stream reader with its row and cell placement, and the order
// JSON. (xml_sheet_rows_fuzz runs the reader alone, in memory, many times
// faster.)
#include <cstdlib>

#include "SheetFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ImportSheetBytes(data, size);
  return 0;
}
