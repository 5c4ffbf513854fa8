// The buffering that MD5 and SHA-1 share: partial input waits in the context's 64-byte buffer,
// whole blocks are compressed straight from the caller's bytes, and the final block carries the
// 0x80 byte, zeros and the 64-bit bit count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Corvanta::Crypto::Internal {

// used: bytes already in the buffer. compress(bytes, blockCount) runs the compression function.
template <class Compress>
void FeedBlocks(uint8_t buffer[64], size_t used, const uint8_t* in, size_t count, Compress compress) {
  if (used != 0) {
    const size_t room = 64 - used;
    if (count < room) {
      std::memcpy(buffer + used, in, count);
      return;
    }
    std::memcpy(buffer + used, in, room);
    compress(buffer, 1);
    in += room;
    count -= room;
  }
  compress(in, count / 64);
  in += count & ~size_t(63);
  std::memcpy(buffer, in, count & 63);
}

// storeLength(buffer + 56) writes the bit count in the digest's byte order.
template <class Compress, class StoreLength>
void PadFinal(uint8_t buffer[64], size_t used, Compress compress, StoreLength storeLength) {
  buffer[used++] = 0x80;
  if (used > 56) {
    std::memset(buffer + used, 0, 64 - used);
    compress(buffer, 1);
    used = 0;
  }
  std::memset(buffer + used, 0, 56 - used);
  storeLength(buffer + 56);
  compress(buffer, 1);
}

}  // namespace Corvanta::Crypto::Internal
