// Applying a delta file's patch chain: the base file read whole, then each patch from the deepest
// level up, every step checked by MD5. A whole read is patched straight into the caller's buffer;
// partial reads are served from the applied buffer, made once.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Archive/Errors.h"
#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Delta/Delta.h"
#include "Files/Files.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

// Sizes come from entries and metadata blocks: none is allocated before it is known to fit the
// patch formats' 32-bit sizes, and every allocation may fail.
std::unique_ptr<uint8_t[]> Allocate(uint64_t size) {
  if (size > ~uint32_t(0)) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size_t(size) : 1]);
}

bool HasMD5(const uint8_t* bytes, uint64_t size, const uint8_t md5[16]) {
  uint8_t digest[16];
  Corvanta::Crypto::Md5Digest(digest, bytes, size_t(size));
  return std::memcmp(digest, md5, sizeof digest) == 0;
}

// The level's base file, read whole through its own stack and checked against the MD5 the patch
// was made from; a failed read or check repairs the file (which may swap in another copy) and
// tries once more.
bool ReadSource(DeltaState* level, std::unique_ptr<uint8_t[]>* bytes, uint64_t* size) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint64_t length = IOHandleGetSize(level->source);
    std::unique_ptr<uint8_t[]> buffer = length == ~uint64_t(0) ? nullptr : Allocate(length);
    uint32_t count = 0;
    if (buffer && (length == 0 || (IOHandleRead(level->source, buffer.get(), 0, uint32_t(length), &count) &&
                                   count == length)) &&
        HasMD5(buffer.get(), length, level->sourceMD5)) {
      *bytes = std::move(buffer);
      *size = length;
      return true;
    }
    Record(E::kArchiveIoFailed, "%s - Read source error %u", "ReadSource", uint32_t(length));
    if (attempt == 0 && !Corvanta::Varko::RepairFile(level->source)) return false;
  }
  return false;
}

// The level's patch data, checked against the MD5 of its metadata block; once more after a repair
// of the file's own data.
bool ReadDelta(DeltaState* level, uint8_t* patch) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ReadBeneathDelta(level->owner, 0, patch, level->deltaSize) &&
        HasMD5(patch, level->deltaSize, level->deltaMD5))
      return true;
    Record(E::kArchiveIoFailed, "%s - Read delta error %lld %u", "PatchLevel", 0ll, level->deltaSize);
    ArchiveFileHandle self{level->owner};
    if (attempt == 0 && !Corvanta::Varko::RepairFileInPlace(&self)) return false;
  }
  return false;
}

bool PatchLevel(DeltaState* level, const uint8_t* input, uint64_t inputSize, uint8_t* output) {
  // Uncompressed patch data is stored as it is: a delta size beyond the stored bytes is no patch.
  const FileEntry& entry = level->owner->entry;
  if (!(entry.flags & kFileCompressMask) && level->deltaSize > entry.storedSize) return false;
  std::unique_ptr<uint8_t[]> patch = Allocate(level->deltaSize);
  if (!patch || !ReadDelta(level, patch.get())) return false;
  return Corvanta::Patch::ApplyFromMemory(patch.get(), level->deltaSize, output, size_t(level->targetSize), input,
                                          size_t(inputSize)) &&
         HasMD5(output, level->targetSize, level->targetMD5);
}

// This level, then the state of each older version that is itself a delta file.
std::vector<DeltaState*> CollectChain(DeltaState* state) {
  std::vector<DeltaState*> chain{state};
  while (chain.back()->source)
    if (DeltaState* older = DeltaStateOf(chain.back()->source->io)) chain.push_back(older);
    else break;
  return chain;
}

bool ApplyChain(DeltaState* state, uint8_t* output) {
  const std::vector<DeltaState*> chain = CollectChain(state);
  DeltaState* deepest = chain.back();
  std::unique_ptr<uint8_t[]> input;
  uint64_t inputSize = 0;
  if (!deepest->source || !ReadSource(deepest, &input, &inputSize)) return false;
  for (size_t i = chain.size(); i-- > 0;) {
    DeltaState* level = chain[i];
    // The top level writes straight into the output; the levels below into buffers of their own.
    std::unique_ptr<uint8_t[]> result = i == 0 ? nullptr : Allocate(level->targetSize);
    if (i != 0 && !result) return false;
    if (level->targetSize > ~uint32_t(0) ||
        !PatchLevel(level, input.get(), inputSize, i == 0 ? output : result.get()))
      return false;
    input = std::move(result);
    inputSize = level->targetSize;
  }
  return true;
}

}  // namespace

bool PatchIntoBuffer(DeltaState* state, uint8_t* output) {
  if (ApplyChain(state, output)) return true;
  Record(E::kArchiveCorrupt, "%s - PatchLevel error", "PatchIntoBuffer");
  return false;
}

bool ReadPatched(DeltaState* state, IORequest* request) {
  IOHandle* handle = state->owner;
  const uint64_t offset = request->offset;
  const uint64_t size = state->targetSize;
  if (int64_t(offset) < 0 || offset > size) {
    Record(E::kArchiveInvalidParameter, "%s - offset:%lld out of range (0, %llu)", "Read", (long long)offset,
           (unsigned long long)size);
    request->length = 0;
    return false;
  }
  const uint32_t length = uint32_t(std::min<uint64_t>(request->length, size - offset));
  auto* out = static_cast<uint8_t*>(request->buffer);
  request->length = 0;
  if (length == 0) return true;
  if (!state->appliedBuffer && offset == 0 && length == size) {
    if (!PatchIntoBuffer(state, out)) return false;
  } else {
    if (!state->appliedBuffer) {
      std::unique_ptr<uint8_t[]> applied = Allocate(size);
      if (!applied || !PatchIntoBuffer(state, applied.get())) {
        // Nothing is kept: the next read applies the chain again.
        Record(E::kArchiveCorrupt, "%s - PatchIntoAppliedBuffer error %lld %d %llu", "Read", (long long)offset,
               int(length), (unsigned long long)size);
        return false;
      }
      state->appliedBuffer = applied.release();
      state->appliedSize = uint32_t(size);
    }
    if (offset > state->appliedSize || length > state->appliedSize - offset) return false;
    std::memcpy(out, state->appliedBuffer + offset, length);
  }
  request->length = length;
  handle->position = offset + length;
  return true;
}

}  // namespace System_Varko
