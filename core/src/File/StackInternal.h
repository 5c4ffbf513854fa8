// Internals of the file-system stack shared by its source files.
#pragma once
#include <atomic>

#include "Corvanta/FileStack.h"

namespace Corvanta::File {

// A node with one reference, a copy of the table's slots, and `next` (whose reference it takes over).
Layer* NewLayer(const LayerTable* table, Layer* next);
// Replaces a bootstrap head (or an empty cell) by [POSIX -> null]; exactly once however many
// threads race. False when memory is exhausted.
bool InstallDefaultStack();
// Empties the head cell and releases its node.
bool ReleaseWholeStack();

// ---- dispatch on the process head ----
//
// The common case inline in the public functions: after a system call every return costs a
// good deal (the kernel leaves the return predictions cold), so the handler is reached without
// a frame in between. Stack.cpp explains the hazard slots and the barrier pair.
namespace StackInternal {
// Nested dispatches on a head that changed in between (the bootstrap's, a handler that pushes)
// take further slots; deeper than this they fall back to a counted reference.
constexpr int kHazardSlots = 4;

// One thread's slots, on cache lines no other thread writes. Records are never freed: a record
// whose thread ended is taken by the next new thread, and a scan may walk the list at any time.
struct alignas(64) Reader {
  std::atomic<Layer*> hazards[kHazardSlots];
  std::atomic<bool> taken;
  Reader* nextReader;  // set before the record is published; never changes
  int depth;           // slots in use; only the owning thread touches it
};

// What every request reads, on one cache line of its own.
struct alignas(64) Shared {
  Layer* head;                     // changed under the head mutex; read through std::atomic_ref
  std::atomic<bool> lightReaders;  // slots are stored without a barrier
  std::atomic<int> setAsideCount;  // nodes waiting for the requests that use them to end
  std::atomic<Reader*> readers;    // the hazard-slot records of all threads
};
extern Shared shared;
extern constinit thread_local Reader* threadReader;  // null until the thread's first request

// Every case the inline path leaves: the thread's first request, nesting, no head, no light
// slot stores, a head that moved meanwhile.
uint8_t DispatchOnHeadSlowly(uint32_t slot, Request* request);
// Frees the nodes set aside that no slot names any longer.
void FreeUnnamedSetAside();

// Hands the request to the first node from `node` down that has a handler. The caller keeps
// `node` alive.
inline uint8_t Walk(Layer* node, uint32_t slot, Request* request) {
  for (; node; node = node->next)
    if (Handler handler = node->slots[slot]) return handler(node, request);
  return 0;
}
}  // namespace StackInternal

// Dispatch(GetStack(), request) for a request whose op is a valid code.
inline uint8_t DispatchOnHead(Request* request) {
  using namespace StackInternal;
  const uint32_t slot = request->op / 4;
  Reader* reader = threadReader;
  std::atomic_ref<Layer*> head(shared.head);
  Layer* node = head.load(std::memory_order_acquire);
  if (!reader || !node || reader->depth != 0 || !shared.lightReaders.load(std::memory_order_acquire))
    return DispatchOnHeadSlowly(slot, request);
  std::atomic<Layer*>& hazard = reader->hazards[0];
  hazard.store(node, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // a release's barrier orders the rest
  if (head.load(std::memory_order_seq_cst) != node) {
    hazard.store(nullptr, std::memory_order_relaxed);
    return DispatchOnHeadSlowly(slot, request);
  }
  reader->depth = 1;
  uint8_t result = Walk(node, slot, request);
  reader->depth = 0;
  hazard.store(nullptr, std::memory_order_release);
  if (shared.setAsideCount.load(std::memory_order_relaxed)) FreeUnnamedSetAside();
  return result;
}

// Open and close on a given stack (the public functions use the whole stack).
bool OpenOnStack(Layer** stack, const char* path, uint32_t mode, PreallocateParams* params, Handle** out);
bool CloseOnStack(Layer** stack, Handle* handle);

// A request with every field empty; information requests select everything. Set field by field:
// the compilers clear a whole record with a string instruction that costs more than the rest of
// a dispatch.
inline Request MakeRequest(uint32_t op) {
  static_assert(sizeof(Request) == 208, "a new field of Request must be emptied here");
  Request request;
  request.op = op;
  request.path = nullptr;
  request.secondPath = nullptr;
  request.handle = nullptr;
  request.info = nullptr;
  request.infoStorage = Info{};
  request.infoMask = 0;
  request.infoSelect = -1;
  request.mode = 0;
  request.buffer = nullptr;
  request.count = 0;
  request.offset = 0;
  request.length = 0;
  request.whence = 0;
  request.outBuffer = nullptr;
  request.outSize = 0;
  request.createParents = 0;
  request.resolveLinks = 0;
  request.callbackContext = nullptr;
  request.callback = nullptr;
  request.preallocation = nullptr;
  request.overwrite = 0;
  request.umaskZero = 0;
  request.sparse = 0;
  request.readWriteOption = 0;
  return request;
}

}  // namespace Corvanta::File
