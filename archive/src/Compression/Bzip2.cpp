// bzip2 stage: the library's buffer-to-buffer calls (block size 9, default work factor, quiet).
// bzip2 keeps its own allocator; its buffers are far larger than the arena.
#include <Corvanta/Archive/SComp.h>

#include <bzlib.h>

#include <climits>

namespace System_SComp {

void Bzip2Compress(uint8_t* out, size_t* size, const uint8_t* in, size_t n, uint8_t) {
  if (n > UINT_MAX) return;
  unsigned int written = static_cast<unsigned int>(*size > UINT_MAX ? UINT_MAX : *size);
  int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out), &written,
                                        const_cast<char*>(reinterpret_cast<const char*>(in)),
                                        static_cast<unsigned int>(n), 9, 0, 0);
  if (result == BZ_OK) *size = written;
}

bool Bzip2Decompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n) {
  if (n > UINT_MAX) return false;
  unsigned int written = static_cast<unsigned int>(*size > UINT_MAX ? UINT_MAX : *size);
  int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out), &written,
                                          const_cast<char*>(reinterpret_cast<const char*>(in)),
                                          static_cast<unsigned int>(n), 0, 0);
  if (result != BZ_OK) return false;
  *size = written;
  return true;
}

}  // namespace System_SComp
