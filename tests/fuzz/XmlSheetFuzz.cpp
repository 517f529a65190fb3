// Excel 2003 XML order sheets: the guard, TinyXML and the row walk with its
// ss:Index gaps, through to the order JSON; and the rows read one by one
// agree with the rows of the whole document's DOM.
#include <cstdlib>
#include <string>

#include "SheetFuzzInput.h"
#include "XmlSheetReference.h"
#include "platform/XmlGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ImportSheetBytes(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (platform::XmlWithinLimits(text)) {  // TinyXML nests on the stack
    bool alone = false;
    if (!(sheettest::ReadRowByRow(text, alone) == sheettest::ReadWholeDocument(text))) std::abort();
  }
  return 0;
}
