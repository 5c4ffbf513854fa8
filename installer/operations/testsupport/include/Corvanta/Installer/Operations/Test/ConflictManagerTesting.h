// Test hooks of the commit's retry operations.
#pragma once
#include <cstdint>

namespace Corvanta::Installer::Testing {

// Stands for the sleep between retries; null puts the real sleep back.
using SleepFunction = void (*)(uint32_t ms);
void SetRetrySleep(SleepFunction sleep);
// The two time limits are computed again at the next call of each retry operation.
void ResetRetryLimits();
// The limits as the retry operations compute them from a consumed-space count.
uint32_t RetryLimitMs(uint64_t consumedBytes);

}  // namespace Corvanta::Installer::Testing
