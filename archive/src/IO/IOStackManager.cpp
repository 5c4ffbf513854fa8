// The stack manager: one stack per flag word in an append-only list, found without a lock. The
// manager is a module of its own, freed with every stack when its last use goes at process exit.
#include <atomic>
#include <cstdlib>
#include <new>

#include "Corvanta/Lock.h"
#include "Corvanta/Using.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

// Keeps the built stacks in a linked list that GetStack searches by flag word and GetIOStackFlags
// by head address. The first GetStack call creates the manager; a missing stack is built outside
// the mutex and appended under it. Shutdown, run as the module's hook, takes the manager away and
// frees the list.
constexpr const char* kModuleName = "System_Varko::IOStackManager";

struct IOStack {
  uint32_t flags;
  // Embedded, so its address stays the same for the life of the node and can identify the stack.
  IOLayer head;
  std::atomic<IOStack*> next{nullptr};
};

struct Manager {
  std::atomic<IOStack*> first{nullptr};
  Corvanta::Lock::Mutex mutex;  // guards the appending only
};

std::atomic<Manager*> manager{nullptr};
Corvanta::Lock::OnceState started;

void FreeStack(IOStack* stack) {
  FreeIOLayerChain(&stack->head);
  delete stack;
}

void Shutdown() {
  // Taking the pointer out first makes a second call do nothing and later lookups return null.
  Manager* m = manager.exchange(nullptr);
  if (!m) return;
  for (IOStack* stack = m->first.load(); stack;) {
    // Read before the node that holds it is freed.
    IOStack* next = stack->next.load();
    FreeStack(stack);
    stack = next;
  }
  delete m;
}

void DropModuleUse() { Corvanta::Using::DropUse(kModuleName); }

void Start(uintptr_t) {
  Corvanta::Using::AddUse(kModuleName);
  Corvanta::Using::SetHook(kModuleName, Shutdown);
  Corvanta::Using::AddDependency(kModuleName, "Corvanta::Memory");
  // If this allocation fails the pointer stays null, and GetStack answers null from then on.
  manager.store(new (std::nothrow) Manager);
  std::atexit(DropModuleUse);
}

IOLayer* Find(Manager* m, uint32_t flags) {
  // Acquire pairs with the release store that appends a node, so a node seen here is completely
  // built.
  for (IOStack* stack = m->first.load(std::memory_order_acquire); stack;
       stack = stack->next.load(std::memory_order_acquire))
    if (stack->flags == flags) return &stack->head;
  return nullptr;
}

}  // namespace

IOLayer* IOStackManager::GetStack(uint32_t flags) {
  Corvanta::Lock::CallOnce(&started, Start, 0);
  Manager* m = manager.load(std::memory_order_acquire);
  if (!m) return nullptr;
  if (IOLayer* head = Find(m, flags)) return head;

  IOStack* fresh = new (std::nothrow) IOStack;
  if (!fresh) return nullptr;
  fresh->flags = flags;
  // PushIOLayers expects a head that already holds the default layer.
  fresh->head = *DefaultLayerTable();
  if (!PushIOLayers(&fresh->head, flags)) {
    FreeStack(fresh);
    return nullptr;
  }
  {
    Corvanta::Lock::ScopedLock hold(m->mutex);
    // Two threads can miss the same flag word and both build it; searching again under the mutex
    // keeps one node per word.
    if (Find(m, flags)) {
      FreeStack(fresh);  // another thread built it meanwhile
    } else {
      // Walks to the first null link. Links already set are not changed, so readers need no lock.
      std::atomic<IOStack*>* tail = &m->first;
      while (IOStack* stack = tail->load(std::memory_order_acquire)) tail = &stack->next;
      tail->store(fresh, std::memory_order_release);
    }
  }
  // Finds whichever node won, this thread's or the other's.
  return Find(m, flags);
}

bool GetIOStackFlags(const IOLayer* head, uint32_t* flags) {
  Manager* m = manager.load(std::memory_order_acquire);
  if (!m || !head) return false;
  for (IOStack* stack = m->first.load(std::memory_order_acquire); stack;
       stack = stack->next.load(std::memory_order_acquire)) {
    if (&stack->head == head) {
      *flags = stack->flags;
      return true;
    }
  }
  return false;
}

}  // namespace System_Varko
