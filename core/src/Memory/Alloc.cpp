/*
 * Wraps the C heap and reports allocations and frees to an optional observer, held in one atomic
 * pointer. Malloc and Calloc go through Alloc, as does Realloc for a null block, so a new block is
 * announced in one place. SetObserver stores with release and the readers load with acquire, so an
 * observer is seen fully built.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Memory.h"
#include "Corvanta/Test/MemoryTesting.h"

namespace Corvanta::Memory {
namespace {
using Testing::AllocationObserver;

std::atomic<AllocationObserver*> observer{nullptr};

void* Observed(void* block, size_t size) {
  if (block) {
    if (AllocationObserver* o = observer.load(std::memory_order_acquire)) o->OnAlloc(block, size);
  }
  return block;
}
}  // namespace

void Testing::SetObserver(AllocationObserver* o) { observer.store(o, std::memory_order_release); }

void* Alloc(size_t size, uint32_t flags, const char*, int, const char*) {
  // Zero bytes are requested as one, so null means failure alone; the observer still hears the
  // size asked for.
  void* block = (flags & kZeroFill) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  return Observed(block, size);
}

void Free(void* block, uint32_t, const char*, int, const char*) {
  if (!block) return;
  // Told before the free, while no other thread can be given the same address.
  if (AllocationObserver* o = observer.load(std::memory_order_acquire)) o->OnFree(block);
  std::free(block);
}

void* Malloc(size_t size) { return Alloc(size, 0); }

void* Calloc(size_t count, size_t size) {
  // Refuses a product that would wrap: with a 64-bit size_t, 2^60 items of 16 bytes would multiply
  // to 0.
  if (size && count > SIZE_MAX / size) return nullptr;
  return Alloc(count * size, kZeroFill);
}

void* Realloc(void* block, size_t size) {
  if (!block) return Alloc(size, 0);
  // The observer hears of the old block before realloc, when its address is still valid; a failed
  // realloc leaves the old block alive, so it is announced again.
  AllocationObserver* o = observer.load(std::memory_order_acquire);
  if (o) o->OnFree(block);
  void* moved = std::realloc(block, size ? size : 1);
  if (o) o->OnAlloc(moved ? moved : block, size);
  return moved;
}

void* Copy(void* destination, const void* source, size_t count) {
  auto d = static_cast<const char*>(destination);
  auto s = static_cast<const char*>(source);
  // Ranges that overlap need memmove: destination 100, source 104 and count 8 overlap, while count
  // 4 only touches and takes memcpy.
  if (d < s + count && s < d + count) return std::memmove(destination, source, count);
  return std::memcpy(destination, source, count);
}

void* Set(void* destination, size_t count, int value) { return std::memset(destination, value, count); }

}  // namespace Corvanta::Memory
