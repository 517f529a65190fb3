// The bridge's scheme must be known before the QApplication exists, which
// the shared test main makes; static initialisation comes first.
#include "BridgeScheme.h"

namespace {
const bool g_registered = (RegisterBridgeScheme(), true);
}
