#include "Corvanta/ThreadLocalStorage.h"

#include "Corvanta/Lock.h"
#include "Thread/ThreadModule.h"

namespace Corvanta::ThreadLocalStorage {
namespace {
// Every created slot, in creation order; guarded by the slot-list mutex.
Slot* slots[kMaxSlots];
int slotCount = 0;

bool CreateSlot(Slot* slot, Destructor destructor) {
  Lock::ScopedNativeLock hold(Thread::Internal::SlotListMutex());
  if (slot->created.load(std::memory_order_acquire)) return true;
  if (slotCount >= kMaxSlots) return false;
  if (pthread_key_create(&slot->key, destructor) != 0) return false;
  slot->destructor = destructor;
  slots[slotCount++] = slot;
  slot->created.store(1, std::memory_order_release);
  return true;
}
}  // namespace

void* Get(Slot* slot, Creator creator, uintptr_t argument, Destructor destructor) {
  if (!slot->created.load(std::memory_order_acquire) && !CreateSlot(slot, destructor)) return nullptr;
  void* value = pthread_getspecific(slot->key);
  if (!value && creator) {
    value = creator(argument);
    if (value) pthread_setspecific(slot->key, value);
  }
  return value;
}

void RunDestructors() {
  Lock::ScopedNativeLock hold(Thread::Internal::SlotListMutex());
  for (int i = 0; i < slotCount; ++i) {
    Slot* slot = slots[i];
    if (!slot->destructor) continue;
    void* value = pthread_getspecific(slot->key);
    if (!value) continue;
    // Cleared first: the key's own destructor at thread exit must not see the value again, and a
    // Get made by the destructor must not hand out the value being destroyed.
    pthread_setspecific(slot->key, nullptr);
    slot->destructor(value);
  }
}

void Shutdown() { RunDestructors(); }

}  // namespace Corvanta::ThreadLocalStorage
