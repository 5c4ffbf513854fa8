// The installer's layer on the core job framework: the job controller with its three pools, its
// queue limits, its byte budget and its status queue; the base of the installer's jobs; and the
// data that travels between them.
//
// There is one controller in the process, embedded in the installer state. The thread that
// schedules jobs (the install thread, or the main thread in the phases before it) calls Setup,
// SetQueueLimits, Update and the waits; pool threads run jobs, push statuses and release data.
// Jobs and job data are reference counted (Lock::RefPtr); job data is deleted exactly once by
// whichever thread drops its last reference.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Jobs.h"
#include "Corvanta/ThreadSafeQueue.h"

namespace Corvanta::Installer {

class RepackTarget;
class InstallerJobController;
class JobBatch;

// The installer's job type codes.
constexpr uint32_t kJobRead = Jobs::MakePoolId("read");
constexpr uint32_t kJobMemoryRead = Jobs::MakePoolId("mird");
constexpr uint32_t kJobDecompress = Jobs::MakePoolId("dcmp");
constexpr uint32_t kJobCompress = Jobs::MakePoolId("cmpr");
constexpr uint32_t kJobPatchSetup = Jobs::MakePoolId("psup");
constexpr uint32_t kJobPatch = Jobs::MakePoolId("ptch");
constexpr uint32_t kJobOggToWav = Jobs::MakePoolId("ogwa");
constexpr uint32_t kJobBlockEntry = Jobs::MakePoolId("blke");
constexpr uint32_t kJobWrite = Jobs::MakePoolId("writ");
constexpr uint32_t kJobZeroWrite = Jobs::MakePoolId("zwrt");
constexpr uint32_t kJobPassThrough = Jobs::MakePoolId("psst");
constexpr uint32_t kJobLocalFile = Jobs::MakePoolId("locf");
constexpr uint32_t kJobCopyPatch = Jobs::MakePoolId("cppt");  // writes its target: the write pool
// The further writers of targets whose every open has a file of its own (plain files): each a
// pool of one thread, so that the writes of one file keep their order on one thread.
constexpr uint32_t kJobWriteFile[] = {Jobs::MakePoolId("wrf1"), Jobs::MakePoolId("wrf2"), Jobs::MakePoolId("wrf3")};

// The statuses jobs report to the engine. Pop merges into the out status (InstallerStatus::Assign:
// level and message always, the action only while the out status has none). A push wakes the
// controller's waiter, so a failure is noticed without polling.
class JobStatusQueue : public Util::ThreadSafeQueue<InstallerStatus> {
 public:
  explicit JobStatusQueue(Jobs::JobController* wake = nullptr) : wake_(wake) {}

  void Push(const InstallerStatus& status) override;
  [[nodiscard]] bool Pop(InstallerStatus& out) override;
  // Removes every status; they are discarded.
  void Clear() { (void)TakeAll(); }

 private:
  Jobs::JobController* wake_;
};

// The count of admitted bytes, shared by the controller and its admissions so that it outlives
// whichever goes last.
class ByteBudget : public Lock::RefCounted {
 public:
  std::atomic<uint64_t> inFlight{0};
};

// Bytes of job data admitted into the pools. Every job of an admitted graph holds the admission;
// its bytes count as in flight until the last of those jobs is gone (finished, skipped, cancelled
// or dropped), whichever thread lets it go.
class ByteAdmission : public Lock::RefCounted {
 public:
  ByteAdmission(Lock::RefPtr<ByteBudget> budget, uint64_t bytes);
  ~ByteAdmission() override;
  uint64_t GetBytes() const { return bytes_; }

 private:
  Lock::RefPtr<ByteBudget> budget_;
  uint64_t bytes_;
};

// The batches a writer has been handed and not finished, shared by the controller and its batches
// so that it outlives whichever goes last.
class BatchCount : public Lock::RefCounted {
 public:
  std::atomic<int32_t> queued{0};
  // The entries the writer's batches hold, gathered or queued, until each has run or is dropped:
  // the queue limits count them as the jobs they stand for.
  std::atomic<int32_t> chains{0};
};

class InstallerJobController : public Jobs::JobController {
 public:
  using CpuCountFunction = uint32_t (*)();

  static constexpr uint64_t kDefaultByteBudget = 256ull << 20;
  // The queue limits of an install run: the install thread stops building graphs above the high
  // one and goes on at the low one.
  static constexpr int32_t kInstallLowLimit = 50;
  static constexpr int32_t kInstallHighLimit = 200;

  // The most writers of plain-file targets: the write pool and the further writer pools.
  static constexpr int32_t kMaxFileWriters = 1 + int32_t(sizeof kJobWriteFile / sizeof kJobWriteFile[0]);

  // cpuCount gives the processor count the processing pool is sized from (Thread::CpuCount).
  explicit InstallerJobController(CpuCountFunction cpuCount = nullptr);
  ~InstallerJobController() override;  // queued statuses are discarded

  // First call: the read, processing and write pools (indices 0, 1, 2) and the code table; false
  // when a pool could not be made. Later calls only resume the pools a cancel left cancelling.
  [[nodiscard]] bool Setup();
  bool IsSetUp() const { return setUp_; }
  int32_t GetReadPool() const { return readPool_; }
  int32_t GetProcessingPool() const { return processingPool_; }
  int32_t GetWritePool() const { return writePool_; }
  // The writers of plain-file targets (the write pool among them): about one for every three
  // processors, at most kMaxFileWriters; 1 before Setup.
  int32_t GetFileWriterCount() const { return fileWriters_; }
  // The code of the job that writes the file `entryName` of a target that takes concurrent
  // writes: the writer its file name picks (letter case aside, whatever the folders before it),
  // so that the writes of one file, however its path is spelt, keep their order on one writer;
  // `serial` (the job's own code) for every other target.
  uint32_t WriteCodeFor(const RepackTarget* target, const std::string& entryName, uint32_t serial) const;

  // False, keeping both limits, when low > high or either is negative.
  [[nodiscard]] bool SetQueueLimits(int32_t low, int32_t high);
  int32_t GetLowLimit() const { return lowLimit_.load(std::memory_order_relaxed); }
  int32_t GetHighLimit() const { return highLimit_.load(std::memory_order_relaxed); }

  // The pending count of the fullest pool (not their sum): a momentary estimate.
  int32_t GetPendingCount();
  using Jobs::JobController::GetPendingCount;  // of one pool
  bool IsBelowLowLimit() { return GetPendingCount() <= GetLowLimit(); }
  bool IsAboveHighLimit() { return GetPendingCount() > GetHighLimit(); }

  // The byte budget: how much job data the graphs in flight may hold together.
  void SetByteBudget(uint64_t bytes) { byteBudget_.store(bytes, std::memory_order_relaxed); }
  uint64_t GetByteBudget() const { return byteBudget_.load(std::memory_order_relaxed); }
  uint64_t GetBytesInFlight() const;
  // True when a graph of these bytes fits beside what is in flight, or when nothing is in flight
  // (a graph larger than the whole budget goes alone rather than never).
  bool CanAdmit(uint64_t bytes) const;
  // Counts the bytes in flight at once, never waiting: the producer waits for room first
  // (InstallerEngine::WaitForRoom); a job that extends its graph from inside the update loop
  // admits what it adds without waiting. Give the admission to every job of the graph.
  Lock::RefPtr<ByteAdmission> Admit(uint64_t bytes);

  // Batches of small entries. A small entry of a target that takes concurrent writes is one chain
  // of jobs (read, decode, write) that runs on its writer's thread as part of a batch, with no
  // hand-off between pools; each batch is one job, handed over with one lock and one wake-up.
  // The most chains and bytes of one batch: enough to spread the hand-off's cost, few enough that
  // the writers stay fed while the install thread gathers.
  static constexpr size_t kMaxBatchChains = 32;
  static constexpr uint64_t kMaxBatchBytes = 4ull << 20;

  // The graph (one chain of jobs, each holding its admission of `bytes`) joins the batch of the
  // writer `code` names (WriteCodeFor). That batch is handed over at once while the writer has no
  // batch queued, else once it is full, else at the next HandOverBatches. False, nothing kept, when
  // the graph is no chain, `code` names no writer, or the controller has no pools. The scheduling
  // thread only, like the batches that are gathering.
  [[nodiscard]] bool ScheduleInBatch(Jobs::JobGraph* graph, uint32_t code, uint64_t bytes);
  // Hands over every batch that is gathering. The engine does it before each wait, and the graph
  // builders before they hand over anything else, so that a file's writes keep their order.
  void HandOverBatches();
  // Drops the gathering batches unrun, as a cancel drops pending jobs (a phase that stops).
  void DropBatches();
  // Chains gathered and not yet handed over.
  size_t GetGatheredCount() const;

  JobStatusQueue& GetStatusQueue() { return statusQueue_; }

 private:
  struct Gathering {
    Lock::RefPtr<JobBatch> batch;
    uint64_t bytes = 0;
  };
  // The writer `code` names (0 the write pool, then the further writers); -1 for none.
  int32_t WriterIndex(uint32_t code) const;
  int32_t WriterPool(int32_t writer) const { return writer == 0 ? writePool_ : 2 + writer; }
  void HandOver(int32_t writer);

  CpuCountFunction cpuCount_;
  std::atomic<int32_t> highLimit_{0};
  std::atomic<int32_t> lowLimit_{0};
  int32_t readPool_ = 0;
  int32_t writePool_ = 0;
  int32_t processingPool_ = 0;
  std::atomic<int32_t> fileWriters_{1};
  bool setUp_ = false;
  std::atomic<uint64_t> byteBudget_{kDefaultByteBudget};
  Lock::RefPtr<ByteBudget> budget_;
  Gathering gathering_[kMaxFileWriters];                  // the scheduling thread's
  Lock::RefPtr<BatchCount> batchCounts_[kMaxFileWriters];  // per writer
  JobStatusQueue statusQueue_;
};

// The process's controller: the one the installer state embeds.
InstallerJobController& GetInstallerJobController();

// Base of the installer's jobs. Execute does the work (sets the output and returns true, or returns
// false); a failure that must stop the installation is reported with ReportError first, one that
// must not (a non-fatal target) with SetError.
class InstallerJob : public Jobs::Job {
 public:
  // Reports into the process controller's status queue.
  InstallerJob(uint32_t inputCount, uint32_t fileListLine);
  InstallerJob(uint32_t inputCount, uint32_t fileListLine, JobStatusQueue& statusQueue);
  ~InstallerJob() override;

  virtual bool Execute() = 0;
  bool Run() final { return Execute(); }

  uint32_t GetFileListLine() const { return fileListLine_; }
  // The bytes this job's graph was admitted with; held until the job is gone.
  void HoldAdmission(Lock::RefPtr<ByteAdmission> admission) { admission_ = std::move(admission); }

  // Queues a copy of the status for the engine.
  void ReportError(const InstallerStatus& status);
  // Detaches the rest of the chain (nothing is handed on, nothing marked skipped) and writes the
  // text as one line of the install log; no status is queued, the installation goes on.
  void SetError(const char* text);

 private:
  JobStatusQueue* statusQueue_;
  uint32_t fileListLine_;
  Lock::RefPtr<ByteAdmission> admission_;
};

// Chains of jobs run one after another as one job on one writer's thread: the small entries that
// InstallerJobController::ScheduleInBatch gathers. Its code is the writer's, so the writes of a
// file stay on the thread its name picks. A chain's jobs run in order, each one's output handed
// to the next one's slot as the framework hands it; a job that fails (having reported why) or
// succeeds without output ends its chain, and the batch goes on with the next. A cancel of the
// writer's pool (a failure elsewhere, a stop request) ends the batch before its next chain: what
// is left is dropped unrun, as pending jobs are. Each chain's jobs, with their data, handles and
// admission, are let go as soon as it has run.
class JobBatch final : public InstallerJob {
 public:
  // `pool` is the writer's pool (null: never cancelled); `count` is decremented once, when the
  // batch has run or is dropped.
  JobBatch(uint32_t code, Jobs::WorkerPool* pool, Lock::RefPtr<BatchCount> count, JobStatusQueue& statusQueue);
  ~JobBatch() override;

  // Takes the graph's jobs as one chain; false, nothing taken, when they are not one chain whose
  // first job is ready and whose later jobs wait for exactly the slot the job before feeds, or
  // when one is queued already. Before the batch is scheduled only.
  [[nodiscard]] bool Add(Jobs::JobGraph* graph);
  size_t GetChainCount() const { return chains_.size(); }
  // The writer's pool has been handed the batch: it counts as queued until it has run.
  void MarkQueued();

  bool Execute() override;
  uint32_t GetPoolId() const override { return code_; }

 private:
  struct Link {
    Lock::RefPtr<Jobs::Job> job;
    int32_t slot;  // of the next job, which this one's output feeds
  };
  static bool RunChain(std::vector<Link>& chain);
  void Unqueue();

  uint32_t code_;
  Jobs::WorkerPool* pool_;
  Lock::RefPtr<BatchCount> count_;
  std::atomic<bool> queued_{false};
  std::vector<std::vector<Link>> chains_;
};

// An open archived file (or disk file, or compressor) on its way to the job that works on it.
class HSFileJobData : public Jobs::JobData {
 public:
  HSFileJobData() = default;
  // Closes the handle; the result is lost, so a job that wrote through it closes it itself (and
  // clears it) to learn whether the data reached its archive.
  ~HSFileJobData() override;

  ArchiveFileHandle* handle = nullptr;  // owned; opened into by the creator
};

// What a patch job knows of its patch input: the name, for messages, and the MD5 it was listed
// with (all zero: none), which data that are no patch must match to be taken as the new file.
class PatchJobParams : public Jobs::JobData {
 public:
  explicit PatchJobParams(std::string patchName, const std::array<uint8_t, 16>& patchDigest = {})
      : name(std::move(patchName)), digest(patchDigest) {}
  std::string name;
  std::array<uint8_t, 16> digest;
};

// A block of data passed between jobs; its capacity is its length. Built from a compressor, it
// also holds a reference to the compressor's IO handle, whose entry describes the block's
// compressed form.
class ManagedBuffer : public Jobs::JobData, public Util::Buffer {
 public:
  // The data is allocated (not cleared) when capacity is above 0. Without memory the buffer is
  // empty: check GetCapacity() against what was asked.
  explicit ManagedBuffer(size_t capacity);
  // Also takes a new reference to the handle's IO handle (null: none).
  ManagedBuffer(size_t capacity, ArchiveFileHandle* handle);
  ~ManagedBuffer() override;

  size_t GetCapacity() const { return size; }
  ArchiveFileHandle* GetIOHandle() const { return ioHandle_; }
  // Holds a new reference to the handle's IO handle in place of the one held (null: none), so that
  // the block is written with that handle's file entry.
  void SetIOHandle(ArchiveFileHandle* handle);

 private:
  ArchiveFileHandle* ioHandle_ = nullptr;  // owned cell
};

// The repack target and the entry a write job writes. Neither is owned: destroying the data
// neither closes the entry nor releases the target.
class RepackTargetData : public Jobs::JobData {
 public:
  explicit RepackTargetData(RepackTarget* target) : target_(target) {}

  // The target's Open with the file flags 0x400; keeps the entry handle, returns the status.
  InstallerStatus Open(const char* entryName, const char* sourceName, uint32_t size, const char* options);
  RepackTarget* GetTarget() const { return target_; }
  ArchiveFileHandle* GetHandle() const { return handle_; }

 private:
  RepackTarget* target_;
  ArchiveFileHandle* handle_ = nullptr;
};

}  // namespace Corvanta::Installer
