// Patch files from outside: parse ("PTCH" and legacy), check the transform bounds, verify and apply
// against a source taken from the input, and the one-call ApplyFromMemory. Input: see
// ReadPatchCase; flags bit 0 takes the target size the patch declares instead of the framing's.
// The chunk searches (in memory and through a read function) run on the same bytes.
#include <Corvanta/Archive/Patch.h>

#include <cstring>
#include <string>

#include "FuzzInput.h"

using namespace CorvantaFuzz;
namespace P = Corvanta::Patch;

namespace {

struct Bytes {
  const uint8_t* data;
  size_t size;
};

// The archive's IO stack reads chunk headers through a function; this one refuses reads past the end.
bool ReadBytes(void* argument, uint64_t offset, void* destination, size_t count) {
  auto* bytes = static_cast<const Bytes*>(argument);
  if (offset > bytes->size || count > bytes->size - offset) Broken("chunk search read past the patch");
  std::memcpy(destination, bytes->data + offset, count);
  return true;
}

// Both chunk searches must agree and find a whole chunk header inside the data.
void SearchChunks(const uint8_t* data, size_t size) {
  Bytes bytes{data, size};
  for (uint32_t fourCC : {P::kFourCCMd5, P::kFourCCTransform}) {
    uint64_t inMemory = 0, throughReader = 0;
    P::ChunkHeader a{}, b{};
    bool foundA = P::FindChunk(data, size, fourCC, &inMemory, &a);
    bool foundB = P::FindChunk(ReadBytes, &bytes, size, fourCC, &throughReader, &b);
    if (foundA != foundB || (foundA && (inMemory != throughReader || a.size != b.size)))
      Broken("chunk searches disagree");
    if (foundA && (inMemory > size || size - inMemory < 8)) Broken("chunk found outside the patch");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PatchCase c = ReadPatchCase(data, size);
  size_t targetSize = c.targetSize;
  SearchChunks(c.data.get(), c.dataSize);
  std::string error;
  std::unique_ptr<P::Patch> patch(P::OpenFromMemory(c.data.get(), c.dataSize, &error));
  if (patch) {
    size_t transformSize = 0;
    const uint8_t* transform = patch->GetTransformData(&transformSize);
    if (transform && (transform < c.data.get() || transformSize > c.dataSize ||
                      transform + transformSize > c.data.get() + c.dataSize))
      Broken("transform data outside the patch");
    if (c.flags & 1) targetSize = CapOutput(patch->GetTargetSize());
    error.clear();
    if (!patch->VerifySource(c.source.get(), c.sourceSize, &error) && error.empty())
      Broken("a source refused without a reason");
    std::unique_ptr<uint8_t[]> target = Exact(targetSize);
    // Outside data may or may not apply: what counts here is staying within the buffers.
    (void)patch->Apply(c.source.get(), c.sourceSize, target.get(), targetSize);
  }
  std::unique_ptr<uint8_t[]> target = Exact(targetSize);
  (void)P::ApplyFromMemory(c.data.get(), c.dataSize, target.get(), targetSize, c.source.get(), c.sourceSize);
  return 0;
}
