// Any bytes as the configuration file: loading, reading and changing keys
// must end without a crash, whatever the lines hold.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzScratchFile.h"

#include "IniLine.h"
#include "OptionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = MakeFuzzScratchFile("config_file_fuzz");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  COptionFile file(path);
  file.Load();
  for (const char* section : {"ServerUrlInfo", "OptionData", "RunTimeInfo", ""}) {
    (void)file.GetValue(section, "FirstLink", "default");
    file.SetValue(section, "Key", "value");
  }
  for (const CString& line : file.Lines()) {
    (void)inifile::SectionName(line);
    (void)inifile::ParseEntry(line);
  }
  return 0;
}
