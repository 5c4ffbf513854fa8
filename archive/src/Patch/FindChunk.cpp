// Chunk search of "PTCH" files: follow the size fields from chunk to chunk.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/Patch.h>

#include <cstring>

namespace Corvanta::Patch {
namespace {

// Walks from chunk to chunk until one has the wanted code, with one loop serving patch streams,
// plain memory and a read callback. The three overloads differ only in how they fetch the eight
// header bytes. The offset is both the start of the search and, on success, the place of the
// match; a failed search leaves it as it was.
constexpr size_t kChunkHeaderSize = 8;

template <class ReadHeader>
bool Search(ReadHeader&& read, uint64_t size, uint32_t fourCC, uint64_t* offset, ChunkHeader* header) {
  uint64_t at = *offset;
  for (;;) {
    // Testing size - at instead of at + 8 avoids an overflow near the top of the range.
    if (at > size || size - at < kChunkHeaderSize) return false;
    uint8_t bytes[kChunkHeaderSize];
    if (!read(at, bytes)) return false;
    ChunkHeader found{ByteOrder::LoadLe32(bytes), ByteOrder::LoadLe32(bytes + 4)};
    // The match is tested before any step, so a search that starts on a matching chunk returns
    // that same chunk.
    if (found.fourCC == fourCC) {
      *offset = at;
      if (header) *header = found;
      return true;
    }
    // The "PTCH" header's size field is the patch size, not a chunk length.
    if (found.fourCC == kFourCCPatch) {
      at += kPatchHeaderSize;
    } else if (found.size == 0) {
      // A zero size would keep the loop on this chunk forever.
      return false;
    } else {
      at += found.size;
    }
  }
}

}  // namespace

bool FindChunk(const PatchStream& stream, uint32_t fourCC, uint64_t* offset, ChunkHeader* header) {
  return Search([&](uint64_t at, uint8_t* bytes) { return stream.Read(at, bytes, kChunkHeaderSize); }, stream.total,
                fourCC, offset, header);
}

bool FindChunk(const void* data, size_t size, uint32_t fourCC, uint64_t* offset, ChunkHeader* header) {
  auto* base = static_cast<const uint8_t*>(data);
  return Search(
      [&](uint64_t at, uint8_t* bytes) {
        std::memcpy(bytes, base + at, kChunkHeaderSize);
        return true;
      },
      size, fourCC, offset, header);
}

bool FindChunk(ChunkReadFunction read, void* argument, uint64_t size, uint32_t fourCC, uint64_t* offset,
               ChunkHeader* header) {
  return Search([&](uint64_t at, uint8_t* bytes) { return read(argument, at, bytes, kChunkHeaderSize); }, size, fourCC,
                offset, header);
}

}  // namespace Corvanta::Patch
