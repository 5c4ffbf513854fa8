// The gathering of small entries into batches, one per writer, and their hand-over.
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

int32_t InstallerJobController::WriterIndex(uint32_t code) const {
  const int32_t writers = GetFileWriterCount();
  if (code == kJobWrite) return 0;
  for (int32_t writer = 1; writer < writers; ++writer)
    if (code == kJobWriteFile[writer - 1]) return writer;
  return -1;
}

bool InstallerJobController::ScheduleInBatch(Jobs::JobGraph* graph, uint32_t code, uint64_t bytes) {
  const int32_t writer = WriterIndex(code);
  if (!setUp_ || writer < 0) return false;
  Gathering& gathering = gathering_[writer];
  if (!gathering.batch) {
    gathering.batch = Lock::RefPtr<JobBatch>(
        new JobBatch(code, GetPool(WriterPool(writer)), batchCounts_[writer], statusQueue_));
    gathering.bytes = 0;
  }
  if (!gathering.batch->Add(graph)) return false;
  gathering.bytes += bytes;
  // A writer with nothing queued starts at once; a busy one gets the entries gathered meanwhile
  // in one go, when it is about to run dry or the batch is full.
  if (batchCounts_[writer]->queued.load(std::memory_order_acquire) == 0 ||
      gathering.batch->GetChainCount() >= kMaxBatchChains || gathering.bytes >= kMaxBatchBytes)
    HandOver(writer);
  return true;
}

void InstallerJobController::HandOver(int32_t writer) {
  Lock::RefPtr<JobBatch> batch = std::move(gathering_[writer].batch);
  gathering_[writer].bytes = 0;
  if (!batch || batch->GetChainCount() == 0) return;
  batch->MarkQueued();
  // Refused only without pools, a queued job or one that lacks an input, none of which a batch
  // made here can be: still, entries are never lost without a word.
  if (!Schedule(batch.get()))
    statusQueue_.Push(InstallerStatus::MakeError("Could not hand small files over to a writer (InstallerJobController)"));
}

void InstallerJobController::HandOverBatches() {
  for (int32_t writer = 0; writer < kMaxFileWriters; ++writer) HandOver(writer);
}

void InstallerJobController::DropBatches() {
  for (Gathering& gathering : gathering_) {
    gathering.batch = nullptr;
    gathering.bytes = 0;
  }
}

size_t InstallerJobController::GetGatheredCount() const {
  size_t count = 0;
  for (const Gathering& gathering : gathering_)
    if (gathering.batch) count += gathering.batch->GetChainCount();
  return count;
}

}  // namespace Corvanta::Installer
