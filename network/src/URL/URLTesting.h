// Test hooks of the URL facility.
#pragma once
#include <cstdint>

namespace Corvanta::URL::Testing {

// How many download threads the process has started.
int32_t DownloadThreadStarts();
// Stops and joins the download thread as the module's shutdown does (requests in flight end with
// status 1), then lets the next request start a new one.
void RestartDownloadThread();

}  // namespace Corvanta::URL::Testing
