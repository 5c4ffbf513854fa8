// Test hooks of the allocation entry points.
#pragma once
#include <cstddef>

namespace Corvanta::Memory::Testing {

// Sees every Alloc/Malloc/Calloc/Realloc and Free while installed.
struct AllocationObserver {
  virtual ~AllocationObserver() = default;
  virtual void OnAlloc(void* block, size_t size) = 0;
  virtual void OnFree(void* block) = 0;
};
void SetObserver(AllocationObserver* observer);  // null: none

}  // namespace Corvanta::Memory::Testing
