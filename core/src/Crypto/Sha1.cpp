// SHA-1 (FIPS 180-1) contexts: partial input waits in the block buffer, every full block is compressed
// straight from the caller's bytes.
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Crypto/BlockFeed.h"
#include "Crypto/Sha1Blocks.h"

namespace Corvanta::Crypto {

void Sha1Blocks(uint32_t state[5], const uint8_t* blocks, size_t count) {
  using Compress = void (*)(uint32_t*, const uint8_t*, size_t);
  // The static is set during the first call, and concurrent first callers wait for it; later calls
  // go through the stored pointer without testing the processor again.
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
  // Must precede the addition below, since it is the fill before the new bytes: 130 earlier bytes
  // are 1040 bits, and 130 & 63 = 2 of them wait in the buffer.
  const size_t used = (context->count >> 3) & 63;
  context->count += uint64_t(count) << 3;  // modulo 2^64, as the standard counts

  Internal::FeedBlocks(context->buffer, used, in, count,
                       [context](const uint8_t* p, size_t n) { Sha1Blocks(context->state, p, n); });
}

// The count stays unchanged while PadFinal runs, as compressing alters only the state, so the
// length callback stores the message's own bit count, big-endian where MD5 uses little-endian. The
// context is zeroed at the end and needs Sha1Init before reuse.
void Sha1Final(Sha1Context* context, uint8_t digest[20]) {
  const size_t used = (context->count >> 3) & 63;
  Internal::PadFinal(
      context->buffer, used, [context](const uint8_t* p, size_t n) { Sha1Blocks(context->state, p, n); },
      [context](uint8_t* at) { ByteOrder::StoreBe64(at, context->count); });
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
