#pragma once
// The simulator's control paths (see ServiceSimulator/README.md).

namespace sim {

inline constexpr const char* kControlPaths[] = {
    "/__sim/health", "/__sim/requests", "/__sim/request", "/__sim/clear",
    "/__sim/script", "/__sim/unscript", "/__sim/reset", "/__sim/update",
    "/__sim/update-key",
};

}  // namespace sim
