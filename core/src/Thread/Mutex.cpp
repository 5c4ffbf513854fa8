#include "Corvanta/Lock.h"

namespace Corvanta::Lock {
namespace {
// Every mutex of the system is made from this one attribute, so every mutex is recursive.
pthread_mutexattr_t recursiveAttr;
OnceState attrOnce;

void MakeAttr(uintptr_t) {
  pthread_mutexattr_init(&recursiveAttr);
  pthread_mutexattr_settype(&recursiveAttr, PTHREAD_MUTEX_RECURSIVE);
}
}  // namespace

void InitRecursiveMutexAttr() { CallOnce(&attrOnce, MakeAttr, 0); }

bool MutexInitRecursive(pthread_mutex_t* mutex) {
  InitRecursiveMutexAttr();
  return pthread_mutex_init(mutex, &recursiveAttr) == 0;
}

bool MutexDestroy(pthread_mutex_t* mutex) { return pthread_mutex_destroy(mutex) == 0; }
bool MutexLock(pthread_mutex_t* mutex) { return pthread_mutex_lock(mutex) == 0; }
bool MutexUnlock(pthread_mutex_t* mutex) { return pthread_mutex_unlock(mutex) == 0; }

}  // namespace Corvanta::Lock
