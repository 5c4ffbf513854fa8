// Graphs of small jobs run on worker pools. One controlling thread calls JobController::Update in a
// loop; worker threads only run jobs and hand them back through their pool's finished queue. A
// dispatcher thread (StartDispatcher) may do the same passes meanwhile, leaving run-inline jobs to
// the controlling thread. A job's
// output becomes one input of its single successor; a failed job makes its successor skip, so a
// failure runs down the rest of its chain without running any of it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Corvanta/Lock.h"
#include "Corvanta/RefCounted.h"
#include "Corvanta/Thread.h"
#include "Corvanta/ThreadSafeQueue.h"

namespace Corvanta::Jobs {

template <class T>
using RefPtr = Lock::RefPtr<T>;

// Four-character pool codes, first character in the most significant byte ("read" -> r e a d).
constexpr uint32_t MakePoolId(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
         (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Data passed between jobs. A plain instance is the placeholder input of a skipped job.
class JobData : public Lock::RefCounted {
 public:
  JobData() = default;
  ~JobData() override = default;
};

class WorkerPool;
class JobController;
class JobGraph;

class Job : public Lock::RefCounted {
 public:
  static constexpr int32_t kMaxInputs = 4;

  // The count is clamped to 0..4.
  explicit Job(int32_t inputCount);
  ~Job() override;

  // The job's work: sets the output and returns true on success. Runs on a worker thread (or on the
  // controlling thread when run inline); an exception escaping it counts as a failure.
  virtual bool Run() = 0;
  // The four-character code of the pool the job runs on (MakePoolId).
  virtual uint32_t GetPoolId() const = 0;
  // Default: every slot below the input count holds an input.
  virtual bool IsReady() const;

  // Stores a new reference in the slot, releasing the previous one; false for a slot outside 0..3.
  [[nodiscard]] bool SetInput(int32_t slot, JobData* data);
  JobData* GetInput(int32_t slot) const;  // null when empty or out of range
  int32_t GetInputCount() const { return inputCount; }

  JobData* GetOutput() const { return output.get(); }
  void SetOutput(JobData* data) { output = data; }

  Job* GetSuccessor() const { return successor.get(); }
  uint32_t GetSuccessorSlot() const { return successorSlot; }
  void SetSuccessor(Job* job, uint32_t slot);
  // Drops the link to the successor: nothing is handed on and nothing is marked skipped.
  void ClearSuccessor() { successor = nullptr; }

  void SetRunInline(bool value) { runInline.store(value, std::memory_order_relaxed); }
  bool IsRunInline() const { return runInline.load(std::memory_order_relaxed); }
  bool Succeeded() const { return succeeded.load(std::memory_order_acquire); }
  bool IsSkipped() const { return skip.load(std::memory_order_acquire); }
  // True from Schedule until the controller has collected (or dropped) the job.
  bool IsQueued() const { return queued.load(std::memory_order_acquire); }

 private:
  friend class WorkerPool;
  friend class JobController;

  int32_t inputCount;
  RefPtr<JobData> inputs[kMaxInputs];
  RefPtr<JobData> output;
  RefPtr<Job> successor;
  uint32_t successorSlot = 0;
  std::atomic<bool> runInline{false};
  std::atomic<bool> succeeded{true};
  std::atomic<bool> skip{false};
  std::atomic<bool> queued{false};
  uint32_t generation = 0;  // the pool's cancel generation when the job was started
};

// A pool of thread-count workers with its queues. Every operation except RunTask and the worker
// body is called by the controller under its mutex.
class WorkerPool {
 public:
  explicit WorkerPool(int32_t threadCount);
  virtual ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands the call to a thread of the pool; false when no thread takes it (all busy).
  [[nodiscard]] virtual bool RunTask(Thread::Entry function, uintptr_t argument);

  int32_t GetThreadCount() const { return threadCount; }
  // False when the thread pool could not be created.
  bool IsUsable() const { return threadPool != nullptr; }
  size_t GetPendingCount() { return pending.Size(); }
  int32_t GetRunningCount() const { return running.load(std::memory_order_relaxed); }
  bool IsCancelling() const { return cancelling.load(std::memory_order_relaxed); }

 private:
  friend class JobController;
  struct Task {
    Job* job;  // carries one reference
    WorkerPool* pool;
  };

  void Enqueue(Job* job);
  // True when a job was taken off the finished queue; out is null when it was dropped.
  bool PopFinished(Job** out);
  void DropFinished();
  // Starts pending jobs in order; stops at a run-inline one unless startInline.
  bool Dispatch(bool startInline = true);
  bool StartJob(const RefPtr<Job>& job);
  void Cancel();
  void Resume() { cancelling.store(false, std::memory_order_relaxed); }
  bool HasExecutingJob();
  static uintptr_t JobThreadMain(uintptr_t task);

  std::atomic<int32_t> running{0};
  std::atomic<bool> cancelling{false};
  uint32_t generation = 0;  // advanced by every Cancel; results of older starts are dropped
  Thread::Pool* threadPool = nullptr;
  Util::ThreadSafeQueue<RefPtr<Job>> pending;
  Util::ThreadSafeQueue<Job*> finished;  // each pointer carries one reference
  int32_t threadCount;
  JobController* owner = nullptr;  // woken when a job finishes
};

class JobController {
 public:
  JobController();
  virtual ~JobController();  // deletes every pool (waits for running jobs, with the lock free)
  JobController(const JobController&) = delete;
  JobController& operator=(const JobController&) = delete;

  // A new pool of threadCount workers; null when it cannot be made. Subclasses may make their own.
  [[nodiscard]] virtual WorkerPool* CreatePool(int32_t threadCount);

  // Appends a pool made by CreatePool and returns its index; -1 for a thread count below 1 or a pool
  // that could not be made.
  [[nodiscard]] int32_t AddPool(int32_t threadCount);
  // Jobs with this code run on that pool; false for an index that names no pool.
  [[nodiscard]] bool MapPool(uint32_t code, int32_t poolIndex);
  // True when the job was ready and has been queued. False when it is not ready, is already queued,
  // or the controller has no pool. An unmapped code runs on pool 0.
  [[nodiscard]] bool Schedule(Job* job);
  [[nodiscard]] bool Schedule(const RefPtr<Job>& job) { return Schedule(job.get()); }
  // One pass of collecting finished jobs and starting pending ones; true while any pool has work.
  bool Update();
  // Starts a thread that does Update's passes whenever a job finishes or is scheduled, so that the
  // pools stay fed while the controlling thread is busy elsewhere (building graphs). It never starts
  // a run-inline job (those run on the controlling thread, in its Update), and it does not consume
  // the wake-ups of WaitForWork. False when the thread cannot be made; true when it runs already.
  [[nodiscard]] bool StartDispatcher();
  // Ends the dispatcher thread and waits for it; nothing when none runs.
  void StopDispatcher();
  bool IsDispatching() const { return dispatcher != nullptr; }
  // Blocks until a job has finished since the last Update, a pending job may be startable, or the
  // time-out (nanoseconds, monotonic) has passed. True when there may be something to do.
  bool WaitForWork(int64_t timeoutNs);
  // Ends a WaitForWork now, or makes the next one return at once: for waiters that also watch
  // something besides the pools (a status report, a stop request). Any thread.
  void Wake() { NotifyFinished(); }
  // Jobs in that pool's pending queue; 0 for an index that names no pool.
  int32_t GetPendingCount(int32_t poolIndex);
  int32_t GetPoolCount();
  WorkerPool* GetPool(int32_t poolIndex);
  void CancelAll();
  // Cancels, then returns only when no started job is still running; their results are dropped.
  void CancelAndWait();
  void Resume();

 private:
  friend class JobGraph;
  friend class WorkerPool;
  static RefPtr<Job> PassOutput(Job* job);
  void NotifyFinished();
  bool HasWorkLocked();
  // Collects every finished job, hands its output on, and starts what can start.
  bool Collect(bool startInline);
  static uintptr_t DispatcherMain(uintptr_t controller);
  void RunDispatcher();

  std::vector<WorkerPool*> pools;
  std::map<uint32_t, int32_t> poolMap;
  Lock::Mutex mutex;

  // Wake-up of WaitForWork: the count of finished jobs and a waiter count, so that workers only
  // take the wait lock while someone waits.
  std::atomic<uint64_t> finishedCount{0};
  std::atomic<uint64_t> collectedCount{0};  // finishedCount as last seen by Update
  std::atomic<int32_t> waiters{0};
  pthread_mutex_t waitMutex;
  pthread_cond_t waitCond;

  Thread::Handle* dispatcher = nullptr;  // touched only by Start/StopDispatcher's caller
  std::atomic<bool> stopDispatching{false};
};

class JobGraph {
 public:
  struct Edge {
    uint32_t from;
    uint32_t to;
    uint32_t slot;
  };

  [[nodiscard]] static JobGraph* Create();
  // Releases the graph's job references and frees it; submitted jobs live on in the queues.
  static void Destroy(JobGraph* graph);
  // Appends a reference; returns the job's index, -1 for a null graph or job.
  static int32_t AddJob(JobGraph* graph, Job* job);
  static RefPtr<Job> GetJob(JobGraph* graph, int32_t index);
  // Adds the edge from -> to (slot) when both indices are valid, the slot is below the consumer's
  // input count, the producer has no outgoing edge yet, and the slot is neither fed nor preset.
  [[nodiscard]] static bool Connect(JobGraph* graph, int32_t from, int32_t to, int32_t slot);
  // Validates, wires and schedules every ready edge source; false (nothing scheduled) when the graph
  // is invalid, one of its jobs is already queued, or the controller has no pool.
  [[nodiscard]] static bool Submit(JobGraph* graph, JobController* controller);

  size_t GetJobCount() const { return jobs.size(); }
  const std::vector<Edge>& GetEdges() const { return edges; }

 private:
  bool Validate() const;
  void Wire();

  std::vector<RefPtr<Job>> jobs;
  std::vector<Edge> edges;
  std::vector<int32_t> outgoing;  // per job: index of its edge, -1 when none
  std::vector<uint8_t> fedSlots;  // per job: bit s set when an edge feeds slot s
};

}  // namespace Corvanta::Jobs
