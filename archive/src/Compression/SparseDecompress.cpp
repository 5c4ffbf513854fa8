// Decoder of the zero-run coder. Every run is clipped to the bytes still missing and to the input
// still present; a stream that ends before the size in its header fails.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/SComp.h>

#include <algorithm>
#include <cstring>

namespace System_SComp {

bool SparseDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n) {
  if (n < 5) return false;
  size_t expected = Corvanta::ByteOrder::LoadBe32(in);
  if (expected > *size) return false;
  size_t written = 0;
  size_t pos = 4;
  while (pos < n) {
    uint8_t control = in[pos++];
    size_t missing = expected - written;
    if (control < 0x80) {
      size_t count = std::min<size_t>(control + 3, missing);
      std::memset(out + written, 0, count);
      written += count;
    } else {
      size_t count = std::min<size_t>({size_t{control} - 0x7F, missing, n - pos});
      std::memcpy(out + written, in + pos, count);
      written += count;
      pos += std::min<size_t>(control - 0x7F, n - pos);
    }
  }
  *size = written;
  return written == expected;
}

}  // namespace System_SComp
