// Allocation entry points of the core. Every block of the core's own types comes from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace Corvanta::Memory {

// Flag bit 0: zero-fill the block. Other bits are ignored.
constexpr uint32_t kZeroFill = 1;

// Null when memory is exhausted; the position arguments are accepted and ignored.
[[nodiscard]] void* Alloc(size_t size, uint32_t flags = 0, const char* file = "", int line = 0, const char* tag = "");
void Free(void* block, uint32_t flags = 0, const char* file = "", int line = 0, const char* tag = "");
[[nodiscard]] void* Malloc(size_t size);
[[nodiscard]] void* Calloc(size_t count, size_t size);
[[nodiscard]] void* Realloc(void* block, size_t size);
// Overlap-safe copy; returns the destination.
void* Copy(void* destination, const void* source, size_t count);
// Note the order: count before value.
void* Set(void* destination, size_t count, int value);

// Standard-library allocator adaptor over the core allocator.
template <class T>
struct AllocSTL {
  using value_type = T;
  AllocSTL() noexcept = default;
  template <class U>
  AllocSTL(const AllocSTL<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    void* p = Alloc(n * sizeof(T), 0, __FILE__, __LINE__, "");
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { Free(p, 0, __FILE__, __LINE__, ""); }
  template <class U>
  bool operator==(const AllocSTL<U>&) const noexcept { return true; }
};

}  // namespace Corvanta::Memory
