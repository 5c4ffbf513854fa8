// Verified writes in whole blocks of 1 MiB: every block written is read back from the device and
// its adler32 (started from 0) compared with that of the bytes that were written.
#include <zlib.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "Archive/Errors.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

// Sits in the stack as a layer that proves each write by reading it back. Open asks the layers
// beneath for the file's size and hangs a state on the handle; the other operations rely on that
// state until Close deletes it. A write goes down first, then each of its blocks has its checksum
// noted, is read back and is compared, and a mismatch fails the write. The size is tracked in the
// state, so size queries are answered without going down, and a resize also discards the records
// of blocks beyond the new end.
constexpr uint32_t kBlockSize = 0x100000;
constexpr size_t kReadBackAlignment = 4096;

// 32 blocks: bit 31 - (block mod 32) set = checksum recorded, block not yet read back.
struct BlockGroup {
  uint32_t pending;
  uint32_t sums[32];
};

// One per open handle, owned by it through blockChecksumState. Block numbers count from base,
// which stays 0 here, and groups grows as higher blocks are written.
struct BlockChecksumState {
  std::vector<BlockGroup> groups;
  uint64_t base = 0;
  uint32_t blockSize = kBlockSize;
  uint64_t size = 0;
  uint8_t* readBack = nullptr;  // blockSize bytes aligned to 4096, made on the first write

  ~BlockChecksumState() { std::free(readBack); }
};

BlockChecksumState* StateOf(IORequest* request) {
  return static_cast<BlockChecksumState*>(request->handle->blockChecksumState);
}

uint32_t Adler(const uint8_t* bytes, uint32_t length) { return uint32_t(adler32(0, bytes, length)); }

const char* NameOf(const IOHandle* handle) { return handle->name ? handle->name : ""; }

bool Open(IOLayer* self, IORequest* request) {
  // The layers beneath must be open before they can be asked for a size.
  if (!PassOn(self, request)) return false;
  IOHandle* handle = request->handle;
  IORequest size = MakeIORequest(kIOGetSize, handle);
  auto* state = new (std::nothrow) BlockChecksumState;
  if (!state || !CallBeneath(self, kIOOpen, &size) || size.offset == ~uint64_t(0)) {
    delete state;
    // The layers beneath did open, so they are closed again here; the caller sees only a failed
    // open.
    IORequest close = MakeIORequest(kIOClose, handle);
    (void)CallBeneath(self, kIOOpen, &close);  // the open fails; nothing was written
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "BlockChecksumLayer - no size - %s",
                                 NameOf(handle));
  }
  state->size = size.offset;
  handle->blockChecksumState = state;
  return true;
}

bool Close(IOLayer* self, IORequest* request) {
  delete StateOf(request);
  request->handle->blockChecksumState = nullptr;
  return PassOn(self, request);
}

void Note(BlockChecksumState* state, uint64_t block, uint32_t sum) {
  // Block 37 belongs to group 1, bit 26, sums[5]; groups skipped on the way are added zeroed, with
  // nothing pending.
  if (block / 32 >= state->groups.size()) state->groups.resize(block / 32 + 1, BlockGroup{});
  BlockGroup& group = state->groups[block / 32];
  group.pending |= 1u << (31 - block % 32);
  group.sums[block % 32] = sum;
}

// Reads the block back through the layers beneath and compares it with what was written.
bool ReadBack(IOLayer* self, IORequest* request, BlockChecksumState* state, uint64_t block, uint32_t length) {
  if (!state->readBack) {
    // aligned_alloc wants a size that is a multiple of the alignment: 0x100000 is 256 times 4096.
    state->readBack = static_cast<uint8_t*>(std::aligned_alloc(kReadBackAlignment, state->blockSize));
    if (!state->readBack) return false;
  }
  IORequest read = MakeIORequest(kIORead, request->handle);
  read.offset = state->base + block * state->blockSize;
  read.buffer = state->readBack;
  read.length = length;
  // The request is a read, but it is sent from within this layer's write, hence kIOWrite as the
  // operation it was reached by.
  if (!CallBeneath(self, kIOWrite, &read)) return false;
  BlockGroup& group = state->groups[block / 32];
  // A short read counts as a mismatch. On failure the pending bit stays set; it is cleared only
  // once the sums agree.
  if (read.length != length || Adler(state->readBack, length) != group.sums[block % 32]) return false;
  group.pending &= ~(1u << (31 - block % 32));
  return true;
}

bool Write(IOLayer* self, IORequest* request) {
  BlockChecksumState* state = StateOf(request);
  IOHandle* handle = request->handle;
  const uint64_t offset = request->offset, length = request->length;
  // With a size of 0x180000, appending at 0x180000 is refused: the caller must write again from
  // 0x100000, the start of the partial block.
  if (offset < state->base || (offset - state->base) % state->blockSize != 0)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveInvalidParameter,
                                 "BlockChecksumLayer - write at %llu is not on a block - %s",
                                 (unsigned long long)offset, NameOf(handle));
  const uint64_t end = offset + length;
  // Only the last block of the file may be partial.
  if (end < state->size && length % state->blockSize != 0)
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveInvalidParameter,
                                 "BlockChecksumLayer - partial block at %llu inside the file - %s",
                                 (unsigned long long)offset, NameOf(handle));
  // The buffer pointer, like offset and length above, is taken before the request goes down, so
  // the checks below do not depend on what the layers beneath leave in it.
  const void* data = request->buffer;
  if (!PassOn(self, request)) return false;
  if (end > state->size) state->size = end;

  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint64_t first = (offset - state->base) / state->blockSize;
  for (uint64_t done = 0; done < length; done += state->blockSize) {
    // A write of 0x180000 bytes is checked as one full block and one of 0x80000.
    const uint32_t count = uint32_t(length - done < state->blockSize ? length - done : state->blockSize);
    const uint64_t block = first + done / state->blockSize;
    Note(state, block, Adler(bytes + done, count));
    if (!ReadBack(self, request, state, block, count))
      return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed,
                                   "BlockChecksumLayer - block at %llu reads back different - %s",
                                   (unsigned long long)(offset + done), NameOf(handle));
  }
  return true;
}

bool Flush(IOLayer* self, IORequest* request) { return PassOn(self, request); }

bool GetSize(IOLayer*, IORequest* request) {
  request->offset = StateOf(request)->size;
  return true;
}

bool SetSize(IOLayer* self, IORequest* request) {
  BlockChecksumState* state = StateOf(request);
  const uint64_t size = request->offset;
  if (size == state->size) return true;
  if (!PassOn(self, request)) return false;
  // Blocks at or past the new end are no longer the file's.
  const uint64_t kept = size <= state->base ? 0 : (size - state->base + state->blockSize - 1) / state->blockSize;
  if (kept / 32 < state->groups.size()) {
    BlockGroup& group = state->groups[kept / 32];
    for (uint64_t block = kept % 32; block < 32; ++block) {
      group.pending &= ~(1u << (31 - block));
      group.sums[block] = 0;
    }
    // The group holding the end survives only if some of its blocks are kept: 3 blocks leave one
    // group, 64 leave exactly two.
    state->groups.resize(kept / 32 + (kept % 32 ? 1 : 0));
  }
  state->size = size;
  return true;
}

constexpr IOLayer kBlockChecksumLayer = {
    kLayerBlockChecksum,
    nullptr,
    {Open, Close, nullptr, Write, Flush, GetSize, SetSize, nullptr, nullptr, nullptr, nullptr},
    {}};

}  // namespace

const IOLayer* BlockChecksumLayerTable() { return &kBlockChecksumLayer; }

}  // namespace System_Varko
