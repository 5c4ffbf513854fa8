// The per-thread teardown nesting counter, in a thread-local slot of the core.
#include "Corvanta/Memory.h"
#include "Corvanta/ThreadLocalStorage.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Varko {
namespace {
struct TeardownState {
  uint32_t nesting;
};

ThreadLocalStorage::Slot slot;

void* CreateState(uintptr_t) {
  return Memory::Alloc(sizeof(TeardownState), Memory::kZeroFill, __FILE__, __LINE__, "TeardownState");
}
void DestroyState(void* state) { Memory::Free(state, 0, __FILE__, __LINE__, "TeardownState"); }

TeardownState* State() {
  return static_cast<TeardownState*>(ThreadLocalStorage::Get(&slot, CreateState, 0, DestroyState));
}
}  // namespace

uint32_t TeardownNesting() {
  TeardownState* state = State();
  return state ? state->nesting : 0;
}

namespace Internal {

// The state's address: a thread keeps it until it ends, and it cannot end inside a teardown.
uintptr_t ThreadToken() { return reinterpret_cast<uintptr_t>(State()); }

void EnterTeardown() {
  if (TeardownState* state = State()) ++state->nesting;
}

void LeaveTeardown() {
  if (TeardownState* state = State(); state && state->nesting > 0) --state->nesting;
}

bool RunsTeardownOf(const ArchiveSlot& slot) {
  TeardownState* state = State();
  return state && state->nesting > 0 &&
         slot.teardownOwner.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(state);
}

}  // namespace Internal
}  // namespace Corvanta::Varko
