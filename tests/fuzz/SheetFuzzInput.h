#pragma once
// The import takes a sheet's file path: each input is written to one
// temporary file per fuzzing process and imported from there, the whole way
// the import reads a sheet.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzScratchFile.h"
#include "OrderJson.h"

inline const std::string& SheetFuzzPath() {
  static const std::string path = MakeFuzzScratchFile("shipdesk-sheet-fuzz");
  return path;
}

inline void ImportSheetBytes(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream file(SheetFuzzPath(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CString json;
  // No log folder: the timing lines are dropped.
  ExcelToOrderJson(SheetFuzzPath(), json, "/nonexistent-log-folder/");
}
