#pragma once
// Where the message component reports what happened to its store (a locked,
// read-only, corrupt or full database file, writes lost at exit): the host
// hands it a writer into the user's log. Without one the lines go to
// standard error. The writer is called from the GUI thread and from the
// store's writing thread, one call at a time.

#include <functional>
#include <string>

#include "NewsdeskExport.h"

namespace newsdesk {

// Levels as the host's log names them.
inline constexpr int kLogError = 1;   // "ER"
inline constexpr int kLogStatus = 4;  // "ST"

// level, text (ASCII or code page 936). An empty writer restores the default.
using NewsLogWriter = std::function<void(int level, const std::string& text)>;
NEWSDESK_EXPORT void SetNewsLogWriter(NewsLogWriter writer);

}  // namespace newsdesk
