// The per-thread error state: the last error codes and the record chain, in a thread-local slot
// whose destructor frees the chain when the thread ends.
#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "Corvanta/ThreadLocalStorage.h"
#include "ErrorState.h"

namespace Corvanta::Error {
namespace {
ThreadLocalStorage::Slot slot;

void* CreateState(uintptr_t) { return Memory::Alloc(sizeof(ThreadState), Memory::kZeroFill, __FILE__, __LINE__, ""); }

void DestroyState(void* value) {
  auto* state = static_cast<ThreadState*>(value);
  FreeRecords(state->records);
  Memory::Free(state);
}
}  // namespace

ThreadState* CurrentState() {
  return static_cast<ThreadState*>(ThreadLocalStorage::Get(&slot, CreateState, 0, DestroyState));
}

uint32_t GetLastError() {
  ThreadState* state = CurrentState();
  return state ? state->lastError : 0;
}

void SetLastError(uint32_t code) {
  if (ThreadState* state = CurrentState()) state->lastError = code;
}

int32_t GetSystemError() {
  ThreadState* state = CurrentState();
  return state ? state->systemError : 0;
}

void SetSystemError(int32_t value) {
  if (ThreadState* state = CurrentState()) state->systemError = value;
}

Record* GetRecords() {
  ThreadState* state = CurrentState();
  return state ? state->records : nullptr;
}

void SetRecordChain(Record* chain) {
  ThreadState* state = CurrentState();
  if (!state) {
    FreeRecords(chain);
    return;
  }
  if (state->records != chain) FreeRecords(state->records);
  state->records = chain;
}

}  // namespace Corvanta::Error
