// The SHA-1 compression over whole blocks, in a portable form and, on x86-64 processors that have
// them, with the SHA instructions. Sha1Blocks picks the fastest form once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::Crypto {

void Sha1BlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count);
// True when this processor can run Sha1BlocksHardware.
bool Sha1HardwareAvailable();
void Sha1BlocksHardware(uint32_t state[5], const uint8_t* blocks, size_t count);
void Sha1Blocks(uint32_t state[5], const uint8_t* blocks, size_t count);

}  // namespace Corvanta::Crypto
