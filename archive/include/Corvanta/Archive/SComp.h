// The archive library's single door to compression: sector and table blocks are compressed with a
// list of steps (the smallest result wins, behind one method byte) and expanded by that byte.
#pragma once
#include <cstddef>
#include <cstdint>

namespace System_SComp {

// Method masks: the first byte of every compressed block.
enum Mask : uint8_t {
  kMaskZlib = 0x02,
  kMaskDcl = 0x08,  // decoded only, never produced
  kMaskBzip2 = 0x10,
  kMaskLzma = 0x12,
  kMaskSparse = 0x20,
  kMaskSparseZlib = 0x22,   // sparse, then zlib of the sparse output
  kMaskSparseBzip2 = 0x30,  // sparse, then bzip2 of the sparse output
};

// One compression step, stored as two bytes: mask, level. The level matters only for zlib:
// 1 selects level 9, 2 level 1, anything else the library's default.
struct Step {
  uint8_t mask;
  uint8_t level;
};
static_assert(sizeof(Step) == 2);

// Compresses `in` with every step and keeps the smallest result (ties go to the later step), or the
// input unchanged when nothing is smaller. `out` may be `in`; *outSize is its capacity on entry (at
// least inSize) and the size written on return. *checksumWanted is 0 when the result is plain
// zlib, bzip2 or LZMA output and 1 otherwise. False after an unrecognised mask or without memory.
[[nodiscard]] bool Compress(void* out, size_t* outSize, uint8_t* checksumWanted, const void* in, size_t inSize,
              size_t stepCount, const Step* steps);

// Expands a stored block into the *outSize bytes it must expand to; *outSize becomes the size
// produced (the caller compares it with what it expected). A block as large as the expected size is
// stored and copied unchanged. `out` and `in` may overlap.
[[nodiscard]] bool Decompress(void* out, size_t* outSize, const void* in, size_t inSize);

// Coder stages. A compressing stage writes at most *size bytes (its capacity) and sets *size to the
// bytes written; a stage that cannot make the data fit leaves *size at least the capacity, which
// rejects the step. A decoding stage gets its capacity in *size and returns the bytes produced.
void SparseCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize, uint8_t level);
[[nodiscard]] bool SparseDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);
void ZlibCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize, uint8_t level);
[[nodiscard]] bool ZlibDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);
void Bzip2Compress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize, uint8_t level);
[[nodiscard]] bool Bzip2Decompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);
void DclCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize, uint8_t level);

// The per-thread arena behind zlib's and LZMA's allocations: reset at the start of every coder call,
// allocations are a pointer bump, whatever does not fit comes from the heap.
constexpr size_t kArenaSize = 300000;
void ArenaReset();
void* ArenaAlloc(void* opaque, size_t items, size_t size);
void ArenaFree(void* opaque, void* block);

// LZMA stage: {0, 5 property bytes, 64-bit little-endian size, stream without end marker}.
void LzmaMemoryCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize, uint8_t level);
[[nodiscard]] bool LzmaMemoryDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);

// The process-wide record through which the LZMA library's allocations and block copies pass. Each
// field is filled by the first compression that finds it empty.
struct LzmaHookTable {
  void* (*allocate)(void* opaque, size_t size);
  void (*free)(void* opaque, void* block);
  void* (*copy)(void* destination, const void* source, size_t count);  // overlap-safe
};
LzmaHookTable GetLzmaHooks();

// PKWARE DCL implode streams. The read function hands out the next input bytes (0 at the end); the
// write function takes a chunk of output and answers non-zero to refuse it.
using DclReadFunction = size_t (*)(void* argument, const uint8_t** bytes);
using DclWriteFunction = int (*)(void* argument, const uint8_t* bytes, size_t count);

enum DclResult : int {
  kDclOk = 0,
  kDclWriteRefused = 1,
  kDclInputEnded = 2,
  kDclBadLiteralMode = -1,
  kDclBadDictionarySize = -2,
  kDclDistanceTooFar = -3,
  kDclBadCode = -4,
};

[[nodiscard]] int DclExplode(DclReadFunction read, void* readArgument, DclWriteFunction write, void* writeArgument);
// True when the stream decoded completely into at most *size bytes; *size = the bytes produced.
[[nodiscard]] bool DclDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize);

}  // namespace System_SComp
