/*
 * Sets up the module's two mutexes on first use. Both getters pass through ModuleStart, so callers
 * need no set-up order, and concurrent first callers wait until the mutexes exist.
 */
#include "Thread/ThreadModule.h"

#include "Corvanta/Lock.h"

namespace Corvanta::Thread::Internal {
namespace {
Lock::OnceState started;
pthread_mutex_t slotList;
pthread_mutex_t defaultPool;

void Start(uintptr_t) {
  Lock::InitRecursiveMutexAttr();
  // Cannot fail (Corvanta/Lock.h).
  (void)Lock::MutexInitRecursive(&slotList);
  (void)Lock::MutexInitRecursive(&defaultPool);
}
}  // namespace

void ModuleStart() { Lock::CallOnce(&started, Start, 0); }

pthread_mutex_t* SlotListMutex() {
  ModuleStart();
  return &slotList;
}

pthread_mutex_t* DefaultPoolMutex() {
  ModuleStart();
  return &defaultPool;
}

}  // namespace Corvanta::Thread::Internal
