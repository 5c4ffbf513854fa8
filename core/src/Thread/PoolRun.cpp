#include "Corvanta/Memory.h"
#include "Corvanta/Thread.h"
#include "Thread/PoolWorker.h"
#include "Thread/ThreadModule.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {
namespace {
std::atomic<Pool*> defaultPool{nullptr};

Pool* DefaultPool() {
  if (Pool* pool = defaultPool.load(std::memory_order_acquire)) return pool;
  Lock::ScopedNativeLock hold(Internal::DefaultPoolMutex());
  Pool* pool = defaultPool.load(std::memory_order_acquire);
  if (!pool && Pool::Create(&pool, 1, 0)) defaultPool.store(pool, std::memory_order_release);
  return pool;
}
}  // namespace

bool Pool::Run(Pool* pool, Entry entry, uintptr_t argument, Handle** out, uint32_t flags, int64_t stackSize) {
  if (out) *out = nullptr;
  if (!entry) return false;  // a null entry is the worker's stop order
  if (!pool && !(pool = DefaultPool())) return false;
  Handle* task = Internal::NewRecord(entry, argument, "");
  if (!task) return false;

  // The hand-over happens under the pool mutex, so that Destroy cannot stop the worker between
  // taking its idle signal and giving it the task.
  Lock::ScopedNativeLock hold(&pool->mutex);
  Worker* worker = GetWorker(pool, stackSize);
  if (!worker) {
    Internal::FreeRecord(task);
    return false;
  }
  // The worker has finished its previous task and waits for work. Without that signal it may
  // still be in a task, which must not be replaced: it goes back to the idle list, where its
  // signal (kept until a wait takes it) is waited for by the next Run.
  if (!worker->idle.Wait()) {
    pool->idle.push_back(worker);
    Internal::FreeRecord(task);
    return false;
  }
  bool held = flags & kCreateHeld;
  task->state.store(held ? kStateHeld : kStateRunning, std::memory_order_relaxed);
  task->worker = worker;
  worker->entry = entry;
  worker->argument = argument;
  worker->task.store(task, std::memory_order_release);
  if (out) *out = task;
  if (!held) worker->wake.Signal();
  if (!out) Release(task);
  return true;
}

bool Pool::RunDetached(Pool* pool, Entry entry, uintptr_t argument, uint32_t flags, int64_t stackSize) {
  Handle* task = nullptr;
  if (!Run(pool, entry, argument, &task, flags, stackSize)) return false;
  Release(task);
  return true;
}

bool Pool::Destroy(Pool* pool) {
  if (!pool) return true;
  std::vector<Worker*> workers;
  {
    Lock::ScopedNativeLock hold(&pool->mutex);
    pool->idle.clear();
    pool->destroying = true;
    pool->initialWorkers = 0;
    workers = pool->all;
  }
  // Without the mutex: a busy worker takes it once more to list itself idle.
  for (Worker* worker : workers) StopWorker(worker);
  {
    Lock::ScopedNativeLock hold(&pool->mutex);
    for (Worker* worker : pool->all) {
      worker->~Worker();
      Memory::Free(worker, 0, __FILE__, __LINE__, "Pool::Worker");
    }
    pool->all.clear();
    pool->idle.clear();
  }
  (void)Lock::MutexDestroy(&pool->mutex);  // nobody holds it any more: cannot fail
  pool->~Pool();
  Memory::Free(pool, 0, __FILE__, __LINE__, "Pool");
  return true;
}

void Shutdown() {
  Pool* pool;
  {
    Lock::ScopedNativeLock hold(Internal::DefaultPoolMutex());
    pool = defaultPool.exchange(nullptr, std::memory_order_acq_rel);
  }
  if (pool) Pool::Destroy(pool);
}

}  // namespace Corvanta::Thread
