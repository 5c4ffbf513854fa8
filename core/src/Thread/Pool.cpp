#include <new>

#include "Corvanta/Memory.h"
#include "Corvanta/Thread.h"
#include "Thread/PoolWorker.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {
namespace {
Pool::Worker* NewWorker() {
  void* block = Memory::Alloc(sizeof(Pool::Worker), 0, __FILE__, __LINE__, "Pool::Worker");
  if (!block) return nullptr;
  auto* worker = new (block) Pool::Worker;
  if (!worker->wake.Valid() || !worker->idle.Valid()) {
    worker->~Worker();
    Memory::Free(block);
    return nullptr;
  }
  return worker;
}

void FreeWorker(Pool::Worker* worker) {
  worker->~Worker();
  Memory::Free(worker, 0, __FILE__, __LINE__, "Pool::Worker");
}
}  // namespace

namespace Internal {
void WakeWorker(Pool::Worker* worker) { worker->wake.Signal(); }
}  // namespace Internal

Pool::Worker* Pool::StartWorker(Pool* pool, int64_t stackSize) {
  Worker* worker = NewWorker();
  if (!worker) return nullptr;
  worker->pool = pool;
  if (!Thread::Create(WorkerMain, reinterpret_cast<uintptr_t>(worker), &worker->own, "Corvanta Thread Pool Worker", 0,
                      stackSize)) {
    FreeWorker(worker);
    return nullptr;
  }
  // Marks the record as the worker's own, so that Join treats it as a thread, not a task.
  worker->own->worker = worker;
  return worker;
}

uintptr_t Pool::WorkerMain(uintptr_t opaque) {
  Worker* worker = reinterpret_cast<Worker*>(opaque);
  for (;;) {
    worker->idle.Signal();
    bool woken = worker->wake.Wait();
    if (!woken || !worker->entry) {
      worker->idle.Signal();
      return 0;
    }
    Handle* task = worker->task.load(std::memory_order_acquire);
    task->state.store(kStateRunning, std::memory_order_release);
    uintptr_t result = worker->entry(worker->argument);
    worker->entry = nullptr;
    worker->argument = 0;
    worker->task.store(nullptr, std::memory_order_release);
    // Listed idle before the task is marked finished: a caller that has joined the task finds
    // the worker free for its next Run (Run then waits the moment until the idle signal).
    {
      Lock::ScopedNativeLock hold(&worker->pool->mutex);
      worker->pool->idle.push_back(worker);
    }
    Internal::Finish(task, result);
    Release(task);
  }
}

bool Pool::Create(Pool** out, uint32_t initialWorkers, uint32_t maximumWorkers) {
  if (!out) return false;  // nobody could ever destroy it
  *out = nullptr;
  void* block = Memory::Alloc(sizeof(Pool), 0, __FILE__, __LINE__, "Pool");
  if (!block) return false;
  Pool* pool = new (block) Pool;
  if (!Lock::MutexInitRecursive(&pool->mutex)) {
    pool->~Pool();
    Memory::Free(block, 0, __FILE__, __LINE__, "Pool");
    return false;
  }
  {
    Lock::ScopedNativeLock hold(&pool->mutex);
    pool->initialWorkers = initialWorkers;
    pool->maximumWorkers = maximumWorkers;
    for (uint32_t i = 0; i < initialWorkers; ++i) {
      Worker* worker = StartWorker(pool, 0);
      if (!worker) continue;
      pool->all.push_back(worker);
      pool->idle.push_back(worker);
    }
  }
  *out = pool;
  return true;
}

Pool::Worker* Pool::GetWorker(Pool* pool, int64_t stackSize) {
  Lock::ScopedNativeLock hold(&pool->mutex);
  if (pool->destroying) return nullptr;
  if (!pool->idle.empty()) {
    Worker* worker = pool->idle.back();  // the warmest worker first
    pool->idle.pop_back();
    return worker;
  }
  // At the bound the caller is refused, not made to wait.
  if (pool->maximumWorkers && pool->all.size() >= pool->maximumWorkers) return nullptr;
  Worker* worker = StartWorker(pool, stackSize);
  if (worker) pool->all.push_back(worker);  // on the idle list only once it has run a task
  return worker;
}

void Pool::StopWorker(Worker* worker) {
  worker->wake.Signal();  // the task entry is null once the worker is between tasks
  // A failed wait may leave the worker in a task; the second signal below then stops it after
  // that task (signals wait for their waiter), and the join waits for it.
  (void)worker->idle.Wait();
  if (worker->own) {
    worker->wake.Signal();
    Join(worker->own);
    Release(worker->own);
    worker->own = nullptr;
  }
  worker->idle.Destroy();
  worker->wake.Destroy();
}

}  // namespace Corvanta::Thread
