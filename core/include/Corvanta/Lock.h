// Recursive mutexes made from one shared attribute, 32-bit atomics, run-once and auto-reset events.
#pragma once
#include <pthread.h>
#include <atomic>
#include <cstdint>

#include "Corvanta/ThreadSafety.h"

namespace Corvanta::Lock {

void InitRecursiveMutexAttr();
// With the shared recursive attribute an init does not fail on Linux; a lock fails only past 2^32
// nested locks of one thread, an unlock only on a mutex the thread does not hold, a destroy only on
// a held one. Those are faults of the caller, which is why the owners below pass the flags by.
[[nodiscard]] bool MutexInitRecursive(pthread_mutex_t* mutex);
[[nodiscard]] bool MutexDestroy(pthread_mutex_t* mutex);
[[nodiscard]] bool MutexLock(pthread_mutex_t* mutex);
[[nodiscard]] bool MutexUnlock(pthread_mutex_t* mutex);

// Full-barrier 32-bit atomics; increment and decrement return the new value.
int32_t AtomicIncrement(int32_t* value);
int32_t AtomicDecrement(int32_t* value);
[[nodiscard]] bool AtomicCompareAndSwap(int32_t expected, int32_t desired, int32_t* value);

struct OnceState {
  std::atomic<uint8_t> done{0};
  std::atomic<int32_t> entrants{0};
};
// Runs function(argument) exactly once per state; every caller returns after it has completed.
void CallOnce(OnceState* state, void (*function)(uintptr_t), uintptr_t argument);

// An owned recursive mutex, a capability of the thread-safety analysis (ThreadSafety.h).
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() { (void)MutexInitRecursive(&native); }  // cannot fail (see above)
  ~Mutex() { (void)MutexDestroy(&native); }       // fails only while held: the owner's fault
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  // Fail only on the caller's faults (see above).
  void Lock() ACQUIRE() { (void)MutexLock(&native); }
  void Unlock() RELEASE() { (void)MutexUnlock(&native); }
  // Takes the mutex only when it is free at once.
  bool TryLock() TRY_ACQUIRE(true) { return pthread_mutex_trylock(&native) == 0; }
  pthread_mutex_t* Native() { return &native; }

 private:
  pthread_mutex_t native;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY ScopedLock {
 public:
  // Fail only on the caller's faults (see MutexLock).
  explicit ScopedLock(Mutex& m) ACQUIRE(m) : mutex(m.Native()) { (void)MutexLock(mutex); }
  ~ScopedLock() RELEASE() { (void)MutexUnlock(mutex); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  pthread_mutex_t* mutex;
};

// Holds a plain pthread mutex for its scope (one the analysis does not follow).
class ScopedNativeLock {
 public:
  // Fail only on the caller's faults (see MutexLock).
  explicit ScopedNativeLock(pthread_mutex_t* m) : mutex(m) { (void)MutexLock(mutex); }
  ~ScopedNativeLock() { (void)MutexUnlock(mutex); }
  ScopedNativeLock(const ScopedNativeLock&) = delete;
  ScopedNativeLock& operator=(const ScopedNativeLock&) = delete;

 private:
  pthread_mutex_t* mutex;
};

// Auto-reset, coalescing event: a signal with no waiter stays pending for the next wait;
// several signals before a wait count as one; one waiter consumes a signal. A word of its own
// waited on through the kernel's futex: a wait that finds its signal and a signal that finds no
// waiter make no system call, and an event holds no file descriptor.
class Event {
 public:
  Event();  // creates
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  [[nodiscard]] bool Create();
  void Signal();
  [[nodiscard]] bool Wait();
  // True when signalled within ms milliseconds (monotonic), false on time-out.
  bool WaitMs(uint32_t ms);
  void Destroy();
  uint32_t Identifier() const { return identifier; }
  bool Valid() const;

 private:
  bool WaitUntil(const struct timespec* deadline);  // monotonic; null waits for good

  // The one word a signal touches before its waiter may go (and free the event): nothing pending,
  // a signal pending, nothing pending with a thread that may sleep on it, or destroyed.
  std::atomic<uint32_t> state{3};
  uint32_t identifier = 0;
};

}  // namespace Corvanta::Lock
