// The "BSD0" run unpacker on outside data. Input: a flags byte (bit 0: the legacy header
// adjustment of 24), then the packed data.
#include <Corvanta/ByteBuffer.h>
#include <Corvanta/Archive/Patch.h>

#include "FuzzInput.h"

using namespace CorvantaFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  uint32_t adjustment = (input.Number(1) & 1) ? 24 : 0;
  size_t packedSize = input.Left();
  const uint8_t* packed = input.Take(&packedSize);
  std::unique_ptr<uint8_t[]> copy = Exact(packedSize, packed);
  Corvanta::Util::ByteBuffer unpacked;
  if (Corvanta::Patch::UnpackBsd0(copy.get(), packedSize, adjustment, &unpacked) &&
      unpacked.size > (packedSize < 4 ? 0 : (packedSize - 4) * 128))
    Broken("unpacked more than the runs can produce");
  return 0;
}
