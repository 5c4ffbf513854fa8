#include <algorithm>

#include "Corvanta/Hash.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {
namespace {

struct CodeRoute {
  uint32_t code;
  int32_t pool;  // 0 read, 1 processing, 2 write
};

constexpr CodeRoute kCodeTable[] = {
    {kJobRead, 0},     {kJobMemoryRead, 2}, {kJobDecompress, 1}, {kJobCompress, 1},
    {kJobPatchSetup, 1}, {kJobPatch, 1},    {kJobOggToWav, 1},   {kJobBlockEntry, 1},
    {kJobWrite, 2},    {kJobZeroWrite, 2},  {kJobPassThrough, 2}, {kJobLocalFile, 2},
    // The copy-patch job writes into the target like the write jobs: a plain-file or fork target
    // holds one open file at a time, so every writer of a target runs on the one write thread.
    {kJobCopyPatch, 2},
};

}  // namespace

InstallerJobController::InstallerJobController(CpuCountFunction cpuCount)
    : cpuCount_(cpuCount ? cpuCount : &Thread::CpuCount), budget_(new ByteBudget()), statusQueue_(this) {
  for (Lock::RefPtr<BatchCount>& count : batchCounts_) count = Lock::RefPtr<BatchCount>(new BatchCount());
}

InstallerJobController::~InstallerJobController() {
  DropBatches();
  // The status queue goes before the base stops the pools: no job may still be running then to
  // push into it, nor a dispatcher to release jobs.
  StopDispatcher();
  CancelAndWait();
}

bool InstallerJobController::Setup() {
  if (setUp_) {
    Resume();
    return true;
  }
  // Two processors stay free for the read and write threads.
  const int32_t cpus = int32_t(cpuCount_());
  const int32_t processing = std::max<int32_t>(1, cpus - 2);
  // One writer alone bounds a large install: the processing pool inflates several times faster
  // than one thread brings the data to the page cache. About one writer for three processors.
  const int32_t writers = std::clamp<int32_t>(cpus / 3, 1, kMaxFileWriters);
  const int32_t pools = 3 + writers - 1;
  // Pools made by an earlier call that failed stay; only the missing ones are made.
  for (int32_t i = GetPoolCount(); i < pools; ++i) {
    if (AddPool(i == 1 ? processing : 1) != i) return false;
  }
  readPool_ = 0;
  processingPool_ = 1;
  writePool_ = 2;
  for (const CodeRoute& route : kCodeTable) {
    if (!MapPool(route.code, route.pool)) return false;
  }
  for (int32_t writer = 1; writer < writers; ++writer)
    if (!MapPool(kJobWriteFile[writer - 1], 2 + writer)) return false;
  fileWriters_.store(writers, std::memory_order_release);
  setUp_ = true;
  return true;
}

bool InstallerJobController::SetQueueLimits(int32_t low, int32_t high) {
  if (low > high || low < 0 || high < 0) return false;
  lowLimit_.store(low, std::memory_order_relaxed);
  highLimit_.store(high, std::memory_order_relaxed);
  return true;
}

// A writer's pending figure counts each entry its batches hold, not the batch that carries them.
int32_t InstallerJobController::GetPendingCount() {
  auto held = [this](int32_t writer) {
    return batchCounts_[writer] ? batchCounts_[writer]->chains.load(std::memory_order_acquire) : 0;
  };
  int32_t pending = std::max({JobController::GetPendingCount(readPool_), JobController::GetPendingCount(processingPool_),
                              JobController::GetPendingCount(writePool_) + held(0)});
  for (int32_t writer = 1; writer < GetFileWriterCount(); ++writer)
    pending = std::max(pending, JobController::GetPendingCount(2 + writer) + held(writer));
  return pending;
}

uint32_t InstallerJobController::WriteCodeFor(const RepackTarget* target, const std::string& entryName,
                                              uint32_t serial) const {
  const int32_t writers = GetFileWriterCount();
  if (!target || writers <= 1 || !target->TakesConcurrentWrites()) return serial;
  // The file's own name, folded as the record folds names: one file is one writer however the
  // path to it is spelt ("a/./b", "a\\b", "A/B").
  const size_t separator = entryName.find_last_of("\\/");
  const std::string name = separator == std::string::npos ? entryName : entryName.substr(separator + 1);
  const uint32_t writer = Hash::Fnv1a32Upper(name.c_str()) % uint32_t(writers);
  return writer == 0 ? kJobWrite : kJobWriteFile[writer - 1];
}

uint64_t InstallerJobController::GetBytesInFlight() const {
  return budget_->inFlight.load(std::memory_order_acquire);
}

bool InstallerJobController::CanAdmit(uint64_t bytes) const {
  const uint64_t inFlight = GetBytesInFlight();
  if (inFlight == 0) return true;
  const uint64_t budget = GetByteBudget();
  return bytes <= budget && inFlight <= budget - bytes;
}

Lock::RefPtr<ByteAdmission> InstallerJobController::Admit(uint64_t bytes) {
  return Lock::RefPtr<ByteAdmission>(new ByteAdmission(budget_, bytes));
}

}  // namespace Corvanta::Installer
