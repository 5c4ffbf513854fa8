// Making, referencing and freeing IOHandles and their cells.
#include <new>

#include "Archive/Errors.h"
#include "Corvanta/Memory.h"
#include "IO/IOStack.h"

namespace System_Varko {

// Carries a handle from a raw block to its last release. A handle starts with no references;
// OpenIOHandle gives it a stack, sends the open and adds the first reference for the cell it hands
// out. From then on the count decides: the release that brings it to 0 sends the close request and
// frees the memory.
IOHandle* PlaceIOHandle(void* block) {
  if (!block) return nullptr;
  IOHandle* handle = new (block) IOHandle{};
  // Zero is a valid block index, so all ones stands for no block.
  handle->blockIndex = ~0u;
  handle->repairable = 1;
  return handle;
}

IOHandle* NewIOHandle() {
  return PlaceIOHandle(
      Corvanta::Memory::Alloc(sizeof(IOHandle), Corvanta::Memory::kZeroFill, __FILE__, __LINE__, "IOHandle"));
}

void FreeIOHandle(IOHandle* handle) {
  if (!handle) return;
  // The lock layer's close frees the mutex; a handle whose stack lost its layers (a failed reopen
  // under its own lock leaves the neutral stack) still has it.
  delete handle->lockMutex;
  // The handle was built by placement new, so its destructor is called by hand. It sits at the
  // start of its block, so this also frees whatever shares the allocation.
  handle->~IOHandle();
  Corvanta::Memory::Free(handle);
}

void AddIOHandleRef(IOHandle* handle) { handle->refCount.fetch_add(1, std::memory_order_relaxed); }

int32_t ReleaseIOHandleRef(IOHandle* handle, bool* closed) {
  if (closed) *closed = true;
  // fetch_sub returns the old count: 2 gives 1 and the handle lives on, 1 gives 0 and the close
  // follows. Acquire-release ordering lets the last thread see what the earlier holders wrote.
  const int32_t count = handle->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count != 0) return count;
  if (handle->stack) {
    IORequest request = MakeIORequest(kIOClose, handle);
    const bool ok = SendIORequest(handle, &request);
    if (closed) *closed = ok;
  }
  FreeIOHandle(handle);
  return 0;
}

bool AssignIOHandleRef(IOHandle** slot, IOHandle* source) {
  // With a count of 1 and the same handle on both sides, the count goes to 2 and back to 1, never
  // touching 0.
  if (source) AddIOHandleRef(source);
  IOHandle* old = *slot;
  *slot = source;
  bool closed = true;
  if (old) ReleaseIOHandleRef(old, &closed);
  return closed;
}

bool IOHandleAssign(ArchiveFileHandle* target, const ArchiveFileHandle* source) {
  if (!target || !source) return false;
  return AssignIOHandleRef(&target->io, source->io);
}

ArchiveFileHandle* NewArchiveFileHandle(IOHandle* handle) {
  void* block = Corvanta::Memory::Alloc(sizeof(ArchiveFileHandle), 0, __FILE__, __LINE__, "ArchiveFileHandle");
  if (!block) return nullptr;
  return new (block) ArchiveFileHandle{handle};
}

void FreeArchiveFileHandle(ArchiveFileHandle* cell) { Corvanta::Memory::Free(cell); }

bool OpenIOHandle(IOHandle* handle, uint32_t stackFlags, IORequest* request, ArchiveFileHandle** out) {
  *out = nullptr;
  if (!handle) return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "OpenIOHandle - out of memory");
  handle->stack = GetIOStack(stackFlags);
  if (!handle->stack) {
    FreeIOHandle(handle);
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "OpenIOHandle - no IO stack for 0x%x", stackFlags);
  }
  request->op = kIOOpen;
  if (!SendIORequest(handle, request)) {
    // No reference exists yet, so the handle is freed directly instead of being released.
    FreeIOHandle(handle);
    return false;
  }
  ArchiveFileHandle* cell = NewArchiveFileHandle(handle);
  if (!cell) {
    // The count is still 0 here. Raising it to 1 lets the release bring it back to 0 and run the
    // close; without this it would drop to -1, and the handle would be neither closed nor freed.
    AddIOHandleRef(handle);
    ReleaseIOHandleRef(handle);  // closes what was just opened; nothing was written
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "OpenIOHandle - out of memory");
  }
  AddIOHandleRef(handle);
  *out = cell;
  return true;
}

}  // namespace System_Varko
