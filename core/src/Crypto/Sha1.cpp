// SHA-1 (FIPS 180-1) contexts: partial input waits in the block buffer, every full block is compressed
// straight from the caller's bytes.
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Crypto/Sha1Blocks.h"

namespace Corvanta::Crypto {

void Sha1Blocks(uint32_t state[5], const uint8_t* blocks, size_t count) {
  using Compress = void (*)(uint32_t*, const uint8_t*, size_t);
  static const Compress compress = Sha1HardwareAvailable() ? Sha1BlocksHardware : Sha1BlocksPortable;
  if (count != 0) compress(state, blocks, count);
}

void Sha1Transform(uint32_t state[5], const uint8_t block[64]) { Sha1Blocks(state, block, 1); }

void Sha1Init(Sha1Context* context) {
  context->count = 0;
  context->state[0] = 0x67452301u;
  context->state[1] = 0xEFCDAB89u;
  context->state[2] = 0x98BADCFEu;
  context->state[3] = 0x10325476u;
  context->state[4] = 0xC3D2E1F0u;
}

void Sha1Update(Sha1Context* context, const void* bytes, size_t count) {
  if (count == 0) return;
  auto in = static_cast<const uint8_t*>(bytes);
  const size_t used = (context->count >> 3) & 63;
  context->count += uint64_t(count) << 3;  // modulo 2^64, as the standard counts

  if (used != 0) {
    const size_t room = 64 - used;
    if (count < room) {
      std::memcpy(context->buffer + used, in, count);
      return;
    }
    std::memcpy(context->buffer + used, in, room);
    Sha1Blocks(context->state, context->buffer, 1);
    in += room;
    count -= room;
  }
  Sha1Blocks(context->state, in, count / 64);
  in += count & ~size_t(63);
  std::memcpy(context->buffer, in, count & 63);
}

void Sha1Final(Sha1Context* context, uint8_t digest[20]) {
  size_t used = (context->count >> 3) & 63;
  context->buffer[used++] = 0x80;
  if (used > 56) {
    std::memset(context->buffer + used, 0, 64 - used);
    Sha1Blocks(context->state, context->buffer, 1);
    used = 0;
  }
  std::memset(context->buffer + used, 0, 56 - used);
  ByteOrder::StoreBe64(context->buffer + 56, context->count);
  Sha1Blocks(context->state, context->buffer, 1);
  for (int i = 0; i < 5; ++i) ByteOrder::StoreBe32(digest + 4 * i, context->state[i]);
  std::memset(context, 0, sizeof *context);  // leave nothing of the message behind
}

void Sha1Digest(uint8_t digest[20], const void* bytes, size_t count) {
  Sha1Context context;
  Sha1Init(&context);
  Sha1Update(&context, bytes, count);
  Sha1Final(&context, digest);
}

}  // namespace Corvanta::Crypto
