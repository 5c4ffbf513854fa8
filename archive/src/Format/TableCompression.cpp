/*
 * Passes whole tables through the multi-method compressor and holds the results to the sizes the
 * table readers rely on.
 */
#include "Format/TableCompression.h"

#include "Corvanta/Archive/SComp.h"

namespace Corvanta::Varko {

bool CompressTable(const uint8_t* in, size_t size, std::vector<uint8_t>* out) {
  static constexpr System_SComp::Step kTableStep{System_SComp::kMaskZlib, 0};
  // The output starts as large as the input and is then cut to the size the compressor reports.
  // Empty input skips the compressor and succeeds with empty output.
  out->resize(size);
  size_t stored = size;
  uint8_t checksumWanted = 0;
  if (size != 0 && !System_SComp::Compress(out->data(), &stored, &checksumWanted, in, size, 1, &kTableStep)) {
    out->clear();
    return false;
  }
  out->resize(stored);
  return true;
}

bool DecompressTable(const uint8_t* in, size_t storedSize, uint8_t* out, size_t fullSize) {
  size_t produced = fullSize;
  return System_SComp::Decompress(out, &produced, in, storedSize) && produced == fullSize;
}

}  // namespace Corvanta::Varko
