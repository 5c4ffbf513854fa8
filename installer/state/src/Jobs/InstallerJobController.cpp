#include <algorithm>

#include "Corvanta/Installer/State/Jobs.h"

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
    : cpuCount_(cpuCount ? cpuCount : &Thread::CpuCount), budget_(new ByteBudget()), statusQueue_(this) {}

InstallerJobController::~InstallerJobController() {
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
  const int32_t processing = std::max<int32_t>(1, int32_t(cpuCount_()) - 2);
  const int32_t threads[3] = {1, processing, 1};
  // Pools made by an earlier call that failed stay; only the missing ones are made.
  for (int32_t i = GetPoolCount(); i < 3; ++i) {
    if (AddPool(threads[i]) != i) return false;
  }
  readPool_ = 0;
  processingPool_ = 1;
  writePool_ = 2;
  for (const CodeRoute& route : kCodeTable) {
    if (!MapPool(route.code, route.pool)) return false;
  }
  setUp_ = true;
  return true;
}

bool InstallerJobController::SetQueueLimits(int32_t low, int32_t high) {
  if (low > high || low < 0 || high < 0) return false;
  lowLimit_.store(low, std::memory_order_relaxed);
  highLimit_.store(high, std::memory_order_relaxed);
  return true;
}

int32_t InstallerJobController::GetPendingCount() {
  return std::max({JobController::GetPendingCount(readPool_), JobController::GetPendingCount(processingPool_),
                   JobController::GetPendingCount(writePool_)});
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
