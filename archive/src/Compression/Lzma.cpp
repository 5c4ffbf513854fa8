// LZMA stage over the LZMA SDK: {0, 5 property bytes, 64-bit size, stream without end marker}.
// The SDK's allocations go through the process-wide hook table, which points at the arena.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/SComp.h>

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace System_SComp {
namespace {

constexpr size_t kHeaderSize = 14;
constexpr size_t kPropertiesSize = LZMA_PROPS_SIZE;
constexpr uint32_t kMaxDictionary = uint32_t{1} << 26;

using AllocateHook = void* (*)(void*, size_t);
using FreeHook = void (*)(void*, void*);
using CopyHook = void* (*)(void*, const void*, size_t);

// Several threads may fill the table at once; each writes the same pointers.
std::atomic<AllocateHook> gAllocate{nullptr};
std::atomic<FreeHook> gFree{nullptr};
std::atomic<CopyHook> gCopy{nullptr};

void* ArenaAllocate(void* opaque, size_t size) { return ArenaAlloc(opaque, 1, size); }
void ArenaRelease(void* opaque, void* block) { ArenaFree(opaque, block); }
void* MoveBytes(void* destination, const void* source, size_t count) { return std::memmove(destination, source, count); }

// The exchange succeeds only on a null field, so a hook that is already set stays, and a failed
// exchange needs no handling.
template <class T>
void FillEmpty(std::atomic<T>& field, T value) {
  T expected = nullptr;
  field.compare_exchange_strong(expected, value, std::memory_order_acq_rel);
}

void FillHooks() {
  FillEmpty<AllocateHook>(gAllocate, ArenaAllocate);
  FillEmpty<FreeHook>(gFree, ArenaRelease);
  FillEmpty<CopyHook>(gCopy, MoveBytes);
}

// Falls back to the arena function while the table is empty, since decompression uses gAlloc
// without calling FillHooks first.
void* HookAlloc(void* opaque, size_t size) {
  AllocateHook allocate = gAllocate.load(std::memory_order_acquire);
  return (allocate ? allocate : ArenaAllocate)(opaque, size);
}
void HookFree(void* opaque, void* block) {
  FreeHook release = gFree.load(std::memory_order_acquire);
  (release ? release : ArenaRelease)(opaque, block);
}
void* HookCopy(void* destination, const void* source, size_t count) {
  CopyHook copy = gCopy.load(std::memory_order_acquire);
  return (copy ? copy : MoveBytes)(destination, source, count);
}

ISzAlloc gAlloc = {HookAlloc, HookFree};

struct CInStreamMemory {
  // Must stay the first member: the SDK hands Read the address of this field, and the cast takes
  // it for the whole object.
  ISeqInStream stream;
  const uint8_t* data;
  size_t left;

  // Once the input is used up, count is 0, which together with SZ_OK tells the SDK that the stream
  // has ended.
  static SRes Read(void* p, void* buffer, size_t* size) {
    auto* self = static_cast<CInStreamMemory*>(p);
    size_t count = std::min(*size, self->left);
    if (count) HookCopy(buffer, self->data, count);
    self->data += count;
    self->left -= count;
    *size = count;
    return SZ_OK;
  }
};

// Refuses to write past its capacity and remembers that it had to.
struct COutStreamMemory {
  ISeqOutStream stream;
  uint8_t* data;
  size_t capacity;
  size_t written;
  bool overflow;

  // Returns 0 instead of a partial count, which the SDK takes as a write error; written never
  // passes capacity, so the subtraction cannot wrap.
  static size_t Write(void* p, const void* buffer, size_t size) {
    auto* self = static_cast<COutStreamMemory*>(p);
    if (size > self->capacity - self->written) {
      self->overflow = true;
      return 0;
    }
    HookCopy(self->data + self->written, buffer, size);
    self->written += size;
    return size;
  }
};

// Gives the smallest power of two above n, up to 64 MiB: 5000 gives 8192, and 4096 also gives 8192
// because the test is d <= n. The cap also ends the loop before the shift could overflow.
uint32_t DictionaryFor(size_t n) {
  uint32_t d = 1;
  while (d <= n && d < kMaxDictionary) d <<= 1;
  return d;
}

}  // namespace

LzmaHookTable GetLzmaHooks() {
  return {gAllocate.load(std::memory_order_acquire), gFree.load(std::memory_order_acquire),
          gCopy.load(std::memory_order_acquire)};
}

// Reports failure by leaving *size as it was, which Compress reads as no gain. The reset reclaims
// the thread's whole arena, so nothing allocated there earlier may still be in use.
void LzmaMemoryCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n, uint8_t) {
  System_SComp::ArenaReset();
  FillHooks();
  size_t capacity = *size;
  if (capacity <= kHeaderSize) return;

  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.algo = 2;
  props.dictSize = DictionaryFor(n);
  props.fb = 64;
  CLzmaEncHandle encoder = LzmaEnc_Create(&gAlloc);
  if (!encoder) return;
  SizeT propertiesSize = kPropertiesSize;
  // The properties must be set before they are written, since the decoder rebuilds its setup from
  // those five bytes.
  bool ok = LzmaEnc_SetProps(encoder, &props) == SZ_OK &&
            LzmaEnc_WriteProperties(encoder, out + 1, &propertiesSize) == SZ_OK && propertiesSize == kPropertiesSize;
  COutStreamMemory output{{COutStreamMemory::Write}, out + kHeaderSize, capacity - kHeaderSize, 0, false};
  if (ok) {
    out[0] = 0;
    Corvanta::ByteOrder::StoreLe64(out + 1 + kPropertiesSize, n);
    CInStreamMemory input{{CInStreamMemory::Read}, in, n};
    ok = LzmaEnc_Encode(encoder, &output.stream, &input.stream, nullptr, &gAlloc, &gAlloc) == SZ_OK;
  }
  // Runs after a failed setup or encode too, because the encoder exists by then.
  LzmaEnc_Destroy(encoder, &gAlloc, &gAlloc);
  if (ok && !output.overflow) *size = kHeaderSize + output.written;
}

bool LzmaMemoryDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n) {
  System_SComp::ArenaReset();
  if (n < kHeaderSize || in[0] != 0) return false;
  // Both counts go in as limits and come back as the amounts used. Output is bounded by *size; the
  // 64-bit size in the header is not consulted.
  SizeT produced = *size;
  SizeT consumed = n - kHeaderSize;
  ELzmaStatus status;
  SRes result = LzmaDecode(out, &produced, in + kHeaderSize, &consumed, in + 1, kPropertiesSize, LZMA_FINISH_ANY,
                           &status, &gAlloc);
  if (result != SZ_OK) return false;
  *size = produced;
  return true;
}

}  // namespace System_SComp
