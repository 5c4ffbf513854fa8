// Per-thread arena for zlib and LZMA: a coder's working memory is a pointer bump inside one block
// that is reused by every call on the thread, so small blocks never reach the system heap.
#include <Corvanta/Memory.h>
#include <Corvanta/Archive/SComp.h>
#include <Corvanta/ThreadLocalStorage.h>

#include <cstdlib>

namespace System_SComp {
namespace {

struct Arena {
  alignas(16) uint8_t block[kArenaSize];
  uint8_t* free;
};

// Allocations are rounded so that every block keeps the alignment malloc would give.
constexpr size_t kArenaAlignment = 16;

Corvanta::ThreadLocalStorage::Slot gArenaSlot;

void* CreateArena(uintptr_t) {
  void* memory = Corvanta::Memory::Alloc(sizeof(Arena));
  if (!memory) return nullptr;
  Arena* arena = new (memory) Arena;
  arena->free = arena->block;
  return arena;
}

void DestroyArena(void* value) { Corvanta::Memory::Free(value); }

Arena* ThreadArena() {
  return static_cast<Arena*>(Corvanta::ThreadLocalStorage::Get(&gArenaSlot, CreateArena, 0, DestroyArena));
}

}  // namespace

void ArenaReset() {
  if (Arena* arena = ThreadArena()) arena->free = arena->block;
}

void* ArenaAlloc(void*, size_t items, size_t size) {
  if (size != 0 && items > SIZE_MAX / size) return nullptr;
  size_t bytes = items * size;
  if (bytes > SIZE_MAX - (kArenaAlignment - 1)) return nullptr;
  bytes = (bytes + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
  if (Arena* arena = ThreadArena()) {
    size_t left = static_cast<size_t>(arena->block + kArenaSize - arena->free);
    if (bytes < left) {
      void* block = arena->free;
      arena->free += bytes;
      return block;
    }
  }
  return std::malloc(bytes ? bytes : 1);
}

void ArenaFree(void*, void* block) {
  if (!block) return;
  if (Arena* arena = ThreadArena()) {
    uintptr_t p = reinterpret_cast<uintptr_t>(block);
    uintptr_t start = reinterpret_cast<uintptr_t>(arena->block);
    if (p >= start && p - start < kArenaSize) return;
  }
  std::free(block);
}

}  // namespace System_SComp
