// The chunks of a patch that the delta layer reads before it applies one.
#include <cstring>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Files/Files.h"

namespace Corvanta::Varko {
namespace {

// FindChunk gives the offset of a chunk's header; its data starts this many bytes later.
constexpr size_t kChunkHeader = 8;

// Adapts a file handle to the callback that FindChunk reads through. A count above 32 bits is
// refused before it is narrowed, and a short read counts as a failure.
bool ReadCell(void* argument, uint64_t offset, void* destination, size_t count) {
  uint32_t done = 0;
  return count <= ~uint32_t(0) &&
         System_Varko::IOHandleRead(static_cast<ArchiveFileHandle*>(argument), destination, offset, uint32_t(count),
                                    &done) &&
         done == count;
}

// Copies `count` bytes after the header of the chunk; false when they run past the patch.
bool CopyAfterHeader(const void* patch, size_t size, uint32_t fourCC, void* out, size_t count) {
  uint64_t offset = 0;
  Patch::ChunkHeader header{};
  if (!patch || !Patch::FindChunk(patch, size, fourCC, &offset, &header)) return false;
  // The header is tested first so that the subtraction cannot wrap. With size 100 and offset 60,
  // 32 bytes follow the header, so an MD5 record just fits and a longer one is refused.
  if (offset + kChunkHeader > size || size - offset - kChunkHeader < count) return false;
  std::memmove(out, static_cast<const uint8_t*>(patch) + offset + kChunkHeader, count);
  return true;
}

}  // namespace

bool ReadPatchMd5Record(ArchiveFileHandle* patch, PatchMd5Record* out) {
  const uint64_t size = System_Varko::IOHandleGetSize(patch);
  // All ones stands for a size that cannot be had and must not be used as a bound for the search.
  if (size == ~uint64_t(0)) return false;
  return ReadPatchMd5Record(ReadCell, patch, size, out);
}

bool ReadPatchMd5Record(Patch::ChunkReadFunction read, void* argument, uint64_t size, PatchMd5Record* out) {
  uint64_t offset = 0;
  Patch::ChunkHeader header{};
  if (!Patch::FindChunk(read, argument, size, Patch::kFourCCMd5, &offset, &header)) return false;
  if (offset + kChunkHeader > size || size - offset - kChunkHeader < sizeof *out) return false;
  // The digests are read into a local buffer first, so a failed read leaves *out as it was. The
  // source digest comes first, the target digest second.
  uint8_t bytes[32];
  if (!read(argument, offset + kChunkHeader, bytes, sizeof bytes)) return false;
  std::memcpy(out->source, bytes, 16);
  std::memcpy(out->target, bytes + 16, 16);
  return true;
}

// The 8 bytes are copied as stored, with no byte-order conversion; out is untouched when false is
// returned.
bool CopyPatchSizes(const void* patch, size_t size, uint8_t out[8]) {
  return CopyAfterHeader(patch, size, Patch::kFourCCPatch, out, 8);
}

bool CopyPatchMd5s(const void* patch, size_t size, uint8_t out[32]) {
  return CopyAfterHeader(patch, size, Patch::kFourCCMd5, out, 32);
}

}  // namespace Corvanta::Varko
