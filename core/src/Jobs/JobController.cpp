#include <cerrno>
#include <ctime>

#include "Corvanta/Jobs.h"

namespace Corvanta::Jobs {

JobController::JobController() {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&waitCond, &attr);
  pthread_condattr_destroy(&attr);
  pthread_mutex_init(&waitMutex, nullptr);
}

JobController::~JobController() {
  StopDispatcher();
  // Deleting a pool waits for its running jobs, which may call into the controller meanwhile: the
  // pools are taken out under the lock and deleted with it free.
  std::vector<WorkerPool*> dying;
  {
    Lock::ScopedLock hold(mutex);
    dying.swap(pools);
    poolMap.clear();
  }
  for (WorkerPool* pool : dying) delete pool;
  pthread_cond_destroy(&waitCond);
  pthread_mutex_destroy(&waitMutex);
}

WorkerPool* JobController::CreatePool(int32_t threadCount) {
  WorkerPool* pool = new WorkerPool(threadCount);
  if (!pool->IsUsable()) {
    delete pool;
    return nullptr;
  }
  return pool;
}

int32_t JobController::AddPool(int32_t threadCount) {
  // A pool without threads would keep its jobs pending for ever.
  if (threadCount < 1) return -1;
  Lock::ScopedLock hold(mutex);
  WorkerPool* pool = CreatePool(threadCount);
  if (!pool) return -1;
  pool->owner = this;
  pools.push_back(pool);
  return int32_t(pools.size() - 1);
}

bool JobController::MapPool(uint32_t code, int32_t poolIndex) {
  Lock::ScopedLock hold(mutex);
  if (poolIndex < 0 || size_t(poolIndex) >= pools.size()) return false;
  poolMap[code] = poolIndex;
  return true;
}

bool JobController::Schedule(Job* job) {
  if (!job) return false;
  Lock::ScopedLock hold(mutex);
  if (pools.empty()) return false;
  // A job queued twice would run twice, possibly at the same time.
  if (job->IsQueued()) return false;
  if (!job->IsReady()) return false;
  auto found = poolMap.find(job->GetPoolId());
  size_t index = found == poolMap.end() ? 0 : size_t(found->second);
  pools[index]->Enqueue(job);
  return true;
}

RefPtr<Job> JobController::PassOutput(Job* job) {
  Job* next = job->successor.get();
  if (!next || job->successorSlot >= uint32_t(Job::kMaxInputs)) return nullptr;
  // The slot was checked above, so SetInput cannot refuse it.
  if (job->Succeeded() && job->output) {
    (void)next->SetInput(int32_t(job->successorSlot), job->output.get());
    job->output = nullptr;
  } else {
    // Failed, skipped, or succeeded without output: the failure travels down the chain.
    RefPtr<JobData> placeholder(new JobData());
    (void)next->SetInput(int32_t(job->successorSlot), placeholder.get());
    next->skip.store(true, std::memory_order_release);
  }
  return RefPtr<Job>(next);
}

bool JobController::Collect(bool startInline) {
  // Index loops: a run-inline job may add pools or schedule jobs while we iterate.
  for (size_t i = 0; i < pools.size(); ++i) {
    Job* job = nullptr;
    while (pools[i]->PopFinished(&job)) {
      if (!job) continue;
      RefPtr<Job> next = PassOutput(job);
      job->Release();
      // Refused only for a successor that is queued already: it runs once all the same.
      if (next && next->IsReady()) (void)Schedule(next.get());
    }
  }
  bool busy = false;
  for (size_t i = 0; i < pools.size(); ++i) {
    if (pools[i]->Dispatch(startInline)) busy = true;
  }
  return busy;
}

bool JobController::Update() {
  Lock::ScopedLock hold(mutex);
  if (pools.empty()) return false;
  const bool busy = Collect(true);
  // What finished before this point has been collected or is still in a finished queue, which
  // WaitForWork looks at before it sleeps.
  collectedCount.store(finishedCount.load(std::memory_order_seq_cst), std::memory_order_seq_cst);
  return busy;
}

bool JobController::StartDispatcher() {
  if (dispatcher) return true;
  stopDispatching.store(false, std::memory_order_seq_cst);
  return Thread::Create(&DispatcherMain, reinterpret_cast<uintptr_t>(this), &dispatcher, "job dispatcher", 0, 0);
}

void JobController::StopDispatcher() {
  if (!dispatcher) return;
  pthread_mutex_lock(&waitMutex);
  stopDispatching.store(true, std::memory_order_seq_cst);
  pthread_cond_broadcast(&waitCond);
  pthread_mutex_unlock(&waitMutex);
  (void)Thread::Join(dispatcher);
  (void)Thread::Release(dispatcher);
  dispatcher = nullptr;
}

uintptr_t JobController::DispatcherMain(uintptr_t controller) {
  reinterpret_cast<JobController*>(controller)->RunDispatcher();
  return 0;
}

void JobController::RunDispatcher() {
  for (;;) {
    const uint64_t seen = finishedCount.load(std::memory_order_seq_cst);
    bool startable = false;
    {
      Lock::ScopedLock hold(mutex);
      (void)Collect(false);
      // A pending job whose pool has a thread on its way back to the idle list: try again shortly
      // rather than at the next finish.
      for (WorkerPool* pool : pools) {
        if (!pool->IsCancelling() && !pool->pending.Empty() && !pool->pending.Front()->IsRunInline() &&
            pool->running.load(std::memory_order_relaxed) < pool->threadCount)
          startable = true;
      }
    }
    // collectedCount stays as it is: the controlling thread's WaitForWork still wakes for every
    // finish, so it sees freed budget and the end of its jobs at once.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t ns = int64_t(deadline.tv_nsec) + (startable ? 200000 : 50000000);
    deadline.tv_sec += time_t(ns / 1000000000);
    deadline.tv_nsec = long(ns % 1000000000);
    pthread_mutex_lock(&waitMutex);
    waiters.fetch_add(1, std::memory_order_seq_cst);
    while (!stopDispatching.load(std::memory_order_seq_cst) && finishedCount.load(std::memory_order_seq_cst) == seen) {
      if (pthread_cond_timedwait(&waitCond, &waitMutex, &deadline) == ETIMEDOUT) break;
    }
    waiters.fetch_sub(1, std::memory_order_seq_cst);
    const bool stop = stopDispatching.load(std::memory_order_seq_cst);
    pthread_mutex_unlock(&waitMutex);
    if (stop) return;
  }
}

void JobController::NotifyFinished() {
  finishedCount.fetch_add(1, std::memory_order_seq_cst);
  if (waiters.load(std::memory_order_seq_cst) > 0) {
    pthread_mutex_lock(&waitMutex);
    pthread_cond_broadcast(&waitCond);
    pthread_mutex_unlock(&waitMutex);
  }
}

// Something Update could act on at once: a pending job while the pool has a thread that is not
// executing (it may be returning to its idle list), or uncollected finished jobs.
bool JobController::HasWorkLocked() {
  for (WorkerPool* pool : pools) {
    if (!pool->finished.Empty()) return true;
    if (!pool->IsCancelling() && !pool->pending.Empty() &&
        pool->running.load(std::memory_order_relaxed) - int32_t(pool->finished.Size()) < pool->threadCount)
      return true;
  }
  return false;
}

bool JobController::WaitForWork(int64_t timeoutNs) {
  bool anyWork = false;
  {
    Lock::ScopedLock hold(mutex);
    if (HasWorkLocked()) return true;
    for (WorkerPool* pool : pools) {
      if (pool->running.load(std::memory_order_relaxed) != 0 || !pool->pending.Empty()) anyWork = true;
    }
  }
  if (!anyWork) return false;
  if (timeoutNs <= 0) return finishedCount.load(std::memory_order_seq_cst) != collectedCount;

  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  int64_t ns = int64_t(deadline.tv_nsec) + timeoutNs % 1000000000;
  deadline.tv_sec += time_t(timeoutNs / 1000000000 + ns / 1000000000);
  deadline.tv_nsec = long(ns % 1000000000);

  bool woken = false;
  pthread_mutex_lock(&waitMutex);
  waiters.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    if (finishedCount.load(std::memory_order_seq_cst) != collectedCount) {
      woken = true;
      break;
    }
    if (pthread_cond_timedwait(&waitCond, &waitMutex, &deadline) == ETIMEDOUT) {
      woken = finishedCount.load(std::memory_order_seq_cst) != collectedCount;
      break;
    }
  }
  waiters.fetch_sub(1, std::memory_order_seq_cst);
  pthread_mutex_unlock(&waitMutex);
  return woken;
}

int32_t JobController::GetPendingCount(int32_t poolIndex) {
  Lock::ScopedLock hold(mutex);
  if (poolIndex < 0 || size_t(poolIndex) >= pools.size()) return 0;
  return int32_t(pools[size_t(poolIndex)]->GetPendingCount());
}

int32_t JobController::GetPoolCount() {
  Lock::ScopedLock hold(mutex);
  return int32_t(pools.size());
}

WorkerPool* JobController::GetPool(int32_t poolIndex) {
  Lock::ScopedLock hold(mutex);
  if (poolIndex < 0 || size_t(poolIndex) >= pools.size()) return nullptr;
  return pools[size_t(poolIndex)];
}

void JobController::CancelAll() {
  Lock::ScopedLock hold(mutex);
  for (size_t i = 0; i < pools.size(); ++i) pools[i]->Cancel();
}

void JobController::CancelAndWait() {
  CancelAll();
  for (;;) {
    bool executing = false;
    {
      Lock::ScopedLock hold(mutex);
      if (pools.empty()) return;
      for (size_t i = 0; i < pools.size(); ++i) {
        if (pools[i]->HasExecutingJob()) executing = true;
        pools[i]->Dispatch();  // drops what has finished
      }
    }
    if (!executing) return;
    Thread::SleepMs(10);
  }
}

void JobController::Resume() {
  Lock::ScopedLock hold(mutex);
  for (WorkerPool* pool : pools) pool->Resume();
}

}  // namespace Corvanta::Jobs
