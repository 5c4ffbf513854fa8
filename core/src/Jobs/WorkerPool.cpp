#include "Corvanta/Jobs.h"

namespace Corvanta::Jobs {

WorkerPool::WorkerPool(int32_t count) : threadCount(count) {
  // Maximum equal to initial: RunTask is refused while every thread is busy, which bounds the jobs
  // in flight per pool.
  if (count > 0 && !Thread::Pool::Create(&threadPool, uint32_t(count), uint32_t(count))) threadPool = nullptr;
}

WorkerPool::~WorkerPool() {
  if (threadPool) Thread::Pool::Destroy(threadPool);  // waits for the running tasks
  threadPool = nullptr;
  Job* job = nullptr;
  while (finished.Pop(job)) {
    job->queued.store(false, std::memory_order_release);
    job->Release();
  }
  for (RefPtr<Job>& waiting : pending.TakeAll()) waiting->queued.store(false, std::memory_order_release);
}

bool WorkerPool::RunTask(Thread::Entry function, uintptr_t argument) {
  if (!threadPool) return false;
  return Thread::Pool::RunDetached(threadPool, function, argument, 0, 0);
}

void WorkerPool::Enqueue(Job* job) {
  job->queued.store(true, std::memory_order_release);
  if (job->IsSkipped()) {
    // Not run at all: straight to the finished queue, collected by the next Update as failed.
    job->succeeded.store(false, std::memory_order_release);
    job->generation = generation;
    job->AddRef();
    finished.Push(job);
    running.fetch_add(1, std::memory_order_relaxed);
  } else {
    pending.Push(RefPtr<Job>(job));
  }
  if (owner) owner->NotifyFinished();
}

bool WorkerPool::PopFinished(Job** out) {
  Job* job = nullptr;
  if (!finished.Pop(job)) return false;
  running.fetch_sub(1, std::memory_order_relaxed);
  job->queued.store(false, std::memory_order_release);
  if (IsCancelling() || job->generation != generation) {
    // Started before a cancel: its result is dropped.
    job->Release();
    *out = nullptr;
  } else {
    *out = job;
  }
  return true;
}

void WorkerPool::DropFinished() {
  Job* job = nullptr;
  while (PopFinished(&job)) {
    if (job) job->Release();
  }
}

bool WorkerPool::Dispatch(bool startInline) {
  if (IsCancelling()) DropFinished();
  for (int32_t attempt = 0; attempt < threadCount; ++attempt) {
    if (pending.Empty()) break;
    RefPtr<Job> front = pending.Front();
    if (!startInline && front->IsRunInline()) break;  // the jobs behind it wait their turn
    if (StartJob(front)) {
      // A run-inline job may have changed the queue (cancelled it, scheduled more): drop the front
      // only when it still is the job just started.
      if (!pending.Empty() && pending.Front() == front) pending.PopFront();
    }
  }
  return running.load(std::memory_order_relaxed) != 0 || !pending.Empty() || !finished.Empty();
}

bool WorkerPool::StartJob(const RefPtr<Job>& job) {
  if (IsCancelling()) return false;
  job->generation = generation;
  job->AddRef();
  Task* task = new Task{job.get(), this};
  if (!job->IsRunInline()) {
    if (!RunTask(&JobThreadMain, reinterpret_cast<uintptr_t>(task))) {
      job->Release();
      delete task;
      return false;
    }
  } else {
    JobThreadMain(reinterpret_cast<uintptr_t>(task));
  }
  running.fetch_add(1, std::memory_order_relaxed);
  return true;
}

uintptr_t WorkerPool::JobThreadMain(uintptr_t argument) {
  Task* task = reinterpret_cast<Task*>(argument);
  Job* job = task->job;
  WorkerPool* pool = task->pool;
  delete task;
  bool ok = false;
  if (!job->IsSkipped()) {
    try {
      ok = job->Run();
    } catch (...) {
      ok = false;  // an escaping exception would end the process from a worker thread
    }
  }
  job->succeeded.store(ok, std::memory_order_release);
  pool->finished.Push(job);  // the task's reference moves to the queue
  // No yield here: the worker is not back on its pool's idle list until this returns, so yielding
  // only delays the next start; the controller is woken through NotifyFinished instead.
  if (pool->owner) pool->owner->NotifyFinished();
  return 0;
}

void WorkerPool::Cancel() {
  {
    std::deque<RefPtr<Job>> dropped = pending.TakeAll();
    for (RefPtr<Job>& job : dropped) job->queued.store(false, std::memory_order_release);
  }
  cancelling.store(true, std::memory_order_relaxed);
  ++generation;
  DropFinished();
}

bool WorkerPool::HasExecutingJob() {
  return running.load(std::memory_order_relaxed) != int32_t(finished.Size());
}

}  // namespace Corvanta::Jobs
