// The compound-file layer of .xls workbooks: header, sector tables (the FAT
// list's own chain included), directory tree, regular and mini streams. A
// stream it gives must lie in the input or in its own copy, with the size
// its entry declares.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CompoundFile.h"
#include "XlsWorkbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sheet::CompoundFile file;
  if (file.Open(bytes) == sheet::CompoundFile::Result::kOk) {
    file.Has(u"EncryptedPackage");
    for (const char16_t* name : {u"Workbook", u"Book", u"\x05SummaryInformation"}) {
      std::string_view stream;
      std::string copy;
      if (!file.ReadStream(name, stream, copy)) continue;
      const bool inInput = stream.data() >= bytes.data() && stream.data() + stream.size() <= bytes.data() + size;
      const bool inCopy = stream.data() == copy.data() && stream.size() == copy.size();
      if (!stream.empty() && !inInput && !inCopy) std::abort();
      // Touch every byte, so a view past its storage shows.
      volatile unsigned sum = 0;
      for (const char c : stream) sum = sum + static_cast<unsigned char>(c);
    }
  }
  sheet::ReadXlsWorkbookBytes(bytes);
  return 0;
}
