// Shared internals of the agent channel.
#pragma once
#include <cstdint>

namespace Corvanta::CommChannel::Internal {

// The 4-byte length that leads every frame's header.
constexpr uint32_t kHeaderLength = 52;

// SO_SNDTIMEO: a blocked send gives up after this long (best effort: without it, it blocks longer).
void SetSendTimeout(int socket, uint32_t ms);

}  // namespace Corvanta::CommChannel::Internal
