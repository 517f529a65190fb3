// Excel 2003 XML order sheets read row by row agree with the rows of the
// whole document's DOM, in memory and nothing else, so that the runs are many
// (xml_sheet_fuzz does the whole import).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "XmlSheetReference.h"
#include "platform/XmlGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!platform::XmlWithinLimits(text)) return 0;  // TinyXML nests on the stack
  bool alone = false;
  if (!(sheettest::ReadRowByRow(text, alone) == sheettest::ReadWholeDocument(text))) std::abort();
  return 0;
}
