// Excel 97-2003 order sheets the whole way the import reads them, in this
// process: the compound file, the BIFF records, the cell texts and the
// provider's row rules, through to the order JSON. Inputs are given the
// compound-file signature, so nearly all of them reach the compound-file
// reader (compound_file_fuzz and xls_biff_fuzz go deeper into each layer).
#include <cstring>
#include <vector>

#include "SheetFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0) {
    ImportSheetBytes(data, size);
    return 0;
  }
  std::vector<std::uint8_t> bytes(kSignature, kSignature + sizeof kSignature);
  bytes.insert(bytes.end(), data, data + size);
  ImportSheetBytes(bytes.data(), bytes.size());
  return 0;
}
