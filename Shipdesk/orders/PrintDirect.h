#pragma once
// One request for the local print service, handed from the page bridge to
// the direct-print worker, which alone frees it (value first, then the
// record).

#include <cstdlib>
#include <cstring>

#include "platform/WinTypes.h"

struct PRINT_DIRECT_INFO {
  char tname[32];    // label template name, NUL-terminated
  char docname[32];  // document name, NUL-terminated
  char* value;       // the document text: its own allocation (new[])
};

// The longest name the record holds, without its terminator.
inline constexpr size_t kPrintDirectNameMax = sizeof(PRINT_DIRECT_INFO::tname) - 1;

// Frees a record and its text, as the worker does when it ends.
inline void FreePrintDirectInfo(PRINT_DIRECT_INFO* info) {
  if (!info) return;
  delete[] info->value;
  std::free(info);
}
