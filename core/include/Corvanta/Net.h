// Socket helpers of the network layer: nothing to set up or release, and errno translation.
#pragma once
#include <cstdint>

namespace Corvanta::Net {

// The socket calls whose errors TranslateError knows.
constexpr uint32_t kOperationConnect = 7000;
constexpr uint32_t kOperationSend = 7001;
constexpr uint32_t kOperationReceive = 7002;

// Always true: there is nothing to release.
bool Shutdown();
// Call right after a failed socket call: 0, an Error::NetCode or errno.
int32_t TranslateError(uint32_t operation);

}  // namespace Corvanta::Net
