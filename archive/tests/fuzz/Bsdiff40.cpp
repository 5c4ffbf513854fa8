// The "BSDIFF40" applier on an outside difference. Input: see ReadPatchCase; flags bit 0 takes the
// target size stored in the difference (capped) instead of the framing's.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/Patch.h>

#include "FuzzInput.h"

using namespace CorvantaFuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PatchCase c = ReadPatchCase(data, size);
  size_t targetSize = c.targetSize;
  if ((c.flags & 1) && c.dataSize >= 28) {
    uint32_t stored = Corvanta::ByteOrder::LoadLe32(c.data.get() + 24);
    if (!(stored & 0x80000000u)) targetSize = CapOutput(stored);
  }
  std::unique_ptr<uint8_t[]> target = Exact(targetSize);
  // Outside data may or may not apply: what counts here is staying within the buffers.
  (void)Corvanta::Patch::ApplyBsdiff40(c.data.get(), c.dataSize, target.get(), targetSize, c.source.get(),
                                       c.sourceSize);
  return 0;
}
