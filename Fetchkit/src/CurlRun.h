#pragma once
// What every transfer of this library shares: libcurl's global set-up, done
// once, and the run of one easy handle that the program's shutdown ends at
// once (CFetchkit::SetShuttingDown).

#include <curl/curl.h>

namespace fetchkit {

// Global libcurl state is set up once per process, before the first request;
// concurrent first requests wait here until it is ready. Undone when the
// library is unloaded.
void EnsureGlobalInit();

bool ShuttingDown();
void SetShuttingDown(bool shuttingDown);

// Runs the transfer to its end. It runs on a multi handle of its own whose
// wait also watches the shutdown signal: libcurl calls a progress function
// only about once a second while nothing arrives, too seldom to stop within
// 100 ms. A transfer stopped by the shutdown (or never begun, once it has
// begun) ends as CURLE_ABORTED_BY_CALLBACK.
CURLcode PerformUnlessShuttingDown(CURL* handle);

}  // namespace fetchkit
