// The hooks through which the streaming storage plugs into the stack, and the lock-file flag.
// Streaming is off until its owner installs its layer's table.
#include <atomic>

#include "Corvanta/FileStack.h"

namespace Corvanta::File {
namespace {
std::atomic<const LayerTable*> streamingTable{nullptr};
// Per thread: the lock-file creator sets it around its own open, and an open on another thread
// must not take that exclusive lock by accident.
thread_local bool advisoryLockOnOpen = false;
}  // namespace

const LayerTable* FileStack_Streaming::Table() { return streamingTable.load(std::memory_order_acquire); }

void FileStack_Streaming::SetTable(const LayerTable* table) {
  streamingTable.store(table, std::memory_order_release);
}

void FileStack_Streaming::AcquireUnderlyingStack(Layer** out) {
  if (!out) return;
  if (const LayerTable* table = Table()) {
    Layer* streaming = nullptr;
    FindLayer(&streaming, GetStack(), table);
    if (streaming) {
      *out = streaming->next;
      if (*out) (*out)->refCount.fetch_add(1, std::memory_order_relaxed);
      ReleaseLayer(streaming);
      return;
    }
  }
  AcquireStack(out);
}

bool SetAdvisoryLockOnOpen(bool on) {
  bool previous = advisoryLockOnOpen;
  advisoryLockOnOpen = on;
  return previous;
}

bool AdvisoryLockOnOpen() { return advisoryLockOnOpen; }

}  // namespace Corvanta::File
