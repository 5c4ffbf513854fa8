// System_SComp::Decompress on outside blocks. Input: expected size (24-bit little-endian, at most
// 1 MiB), a flags byte (bit 0: decode in place, as the sector reader may), then the stored block.
#include <Corvanta/Archive/SComp.h>

#include "FuzzInput.h"

using namespace CorvantaFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  size_t expected = OutputSizeField(input.Number(3));
  bool inPlace = input.Number(1) & 1;
  size_t blockSize = input.Left();
  const uint8_t* block = input.Take(&blockSize);

  size_t produced = expected;
  if (inPlace) {
    std::unique_ptr<uint8_t[]> buffer = Exact(std::max(expected, blockSize));
    if (blockSize) std::memcpy(buffer.get(), block, blockSize);
    if (System_SComp::Decompress(buffer.get(), &produced, buffer.get(), blockSize) && produced > expected)
      Broken("in-place decode claims more than the expected size");
  } else {
    std::unique_ptr<uint8_t[]> in = Exact(blockSize, block);
    std::unique_ptr<uint8_t[]> out = Exact(expected);
    if (System_SComp::Decompress(out.get(), &produced, in.get(), blockSize) && produced > expected)
      Broken("decode claims more than the expected size");
  }
  return 0;
}
