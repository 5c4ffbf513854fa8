// Recursive mutexes made from one shared attribute, 32-bit atomics, run-once and auto-reset events.
#pragma once
#include <pthread.h>
#include <atomic>
#include <cstdint>

namespace Corvanta::Lock {

void InitRecursiveMutexAttr();
bool MutexInitRecursive(pthread_mutex_t* mutex);
bool MutexDestroy(pthread_mutex_t* mutex);
bool MutexLock(pthread_mutex_t* mutex);
bool MutexUnlock(pthread_mutex_t* mutex);

// Full-barrier 32-bit atomics; increment and decrement return the new value.
int32_t AtomicIncrement(int32_t* value);
int32_t AtomicDecrement(int32_t* value);
bool AtomicCompareAndSwap(int32_t expected, int32_t desired, int32_t* value);

struct OnceState {
  std::atomic<uint8_t> done{0};
  std::atomic<int32_t> entrants{0};
};
// Runs function(argument) exactly once per state; every caller returns after it has completed.
void CallOnce(OnceState* state, void (*function)(uintptr_t), uintptr_t argument);

// An owned recursive mutex.
class Mutex {
 public:
  Mutex() { MutexInitRecursive(&native); }
  ~Mutex() { MutexDestroy(&native); }
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void Lock() { MutexLock(&native); }
  void Unlock() { MutexUnlock(&native); }
  pthread_mutex_t* Native() { return &native; }

 private:
  pthread_mutex_t native;
};

class ScopedLock {
 public:
  explicit ScopedLock(Mutex& m) : mutex(m.Native()) { MutexLock(mutex); }
  explicit ScopedLock(pthread_mutex_t* m) : mutex(m) { MutexLock(mutex); }
  ~ScopedLock() { MutexUnlock(mutex); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  pthread_mutex_t* mutex;
};

// Auto-reset, coalescing event: a signal with no waiter stays pending for the next wait;
// several signals before a wait count as one; one waiter consumes a signal.
class Event {
 public:
  Event();  // creates
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  bool Create();
  void Signal();
  bool Wait();
  // True when signalled within ms milliseconds (monotonic), false on time-out.
  bool WaitMs(uint32_t ms);
  void Destroy();
  uint32_t Identifier() const { return identifier; }
  bool Valid() const { return descriptor >= 0; }

 private:
  int descriptor = -1;  // eventfd
  uint32_t identifier = 0;
};

}  // namespace Corvanta::Lock
