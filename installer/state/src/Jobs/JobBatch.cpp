#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

JobBatch::JobBatch(uint32_t code, Jobs::WorkerPool* pool, Lock::RefPtr<BatchCount> count, JobStatusQueue& statusQueue)
    : InstallerJob(0, 0, statusQueue), code_(code), pool_(pool), count_(std::move(count)) {}

// A batch dropped by a cancel, or never handed over, no longer counts as queued.
JobBatch::~JobBatch() {
  Unqueue();
  if (count_ && !chains_.empty()) count_->chains.fetch_sub(int32_t(chains_.size()), std::memory_order_acq_rel);
}

void JobBatch::MarkQueued() {
  if (!queued_.exchange(true, std::memory_order_acq_rel) && count_) count_->queued.fetch_add(1, std::memory_order_acq_rel);
}

void JobBatch::Unqueue() {
  if (queued_.exchange(false, std::memory_order_acq_rel) && count_) count_->queued.fetch_sub(1, std::memory_order_acq_rel);
}

bool JobBatch::Add(Jobs::JobGraph* graph) {
  const size_t count = graph ? graph->GetJobCount() : 0;
  if (count == 0 || graph->GetEdges().size() != count - 1) return false;
  // The chain in order: from the one job that no edge feeds, along each job's one outgoing edge.
  std::vector<int32_t> next(count, -1), slot(count, -1);
  std::vector<bool> fed(count, false);
  for (const Jobs::JobGraph::Edge& edge : graph->GetEdges()) {
    if (edge.from >= count || edge.to >= count || next[edge.from] >= 0 || fed[edge.to]) return false;
    next[edge.from] = int32_t(edge.to);
    slot[edge.from] = int32_t(edge.slot);
    fed[edge.to] = true;
  }
  int32_t at = -1;
  for (size_t i = 0; i < count; ++i) {
    if (!fed[i]) {
      if (at >= 0) return false;  // two sources: no chain
      at = int32_t(i);
    }
  }
  std::vector<Link> chain;
  for (; at >= 0 && chain.size() < count; at = next[size_t(at)]) {
    Lock::RefPtr<Jobs::Job> job = Jobs::JobGraph::GetJob(graph, at);
    if (!job || job->IsQueued()) return false;
    // The first job has all its inputs; each later one all but the slot the job before feeds.
    if (chain.empty() ? !job->IsReady() : job->GetInput(chain.back().slot) != nullptr) return false;
    chain.push_back(Link{std::move(job), slot[size_t(at)]});
  }
  if (chain.size() != count || at >= 0) return false;  // a cycle, or jobs off the chain
  chains_.push_back(std::move(chain));
  if (count_) count_->chains.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool JobBatch::RunChain(std::vector<Link>& chain) {
  for (size_t i = 0; i < chain.size(); ++i) {
    Jobs::Job* job = chain[i].job.get();
    if (!job->IsReady()) return false;
    bool ok = false;
    try {
      ok = job->Run();
    } catch (...) {
      ok = false;  // as the framework counts an escaping exception
    }
    if (!ok) return false;
    if (i + 1 == chain.size()) return true;
    Lock::RefPtr<Jobs::JobData> output(job->GetOutput());
    if (!output) return false;  // succeeded without output: the rest is skipped
    job->SetOutput(nullptr);
    (void)chain[i + 1].job->SetInput(chain[i].slot, output.get());  // a slot below four: Add checked it
    chain[i].job = nullptr;  // its inputs, and the handles they hold, go now
  }
  return true;
}

bool JobBatch::Execute() {
  bool all = true;
  size_t ran = 0;
  for (std::vector<Link>& chain : chains_) {
    if (pool_ && pool_->IsCancelling()) {
      all = false;
      break;
    }
    if (!RunChain(chain)) all = false;
    chain.clear();
    ++ran;
    if (count_) count_->chains.fetch_sub(1, std::memory_order_acq_rel);
  }
  if (count_ && ran < chains_.size()) count_->chains.fetch_sub(int32_t(chains_.size() - ran), std::memory_order_acq_rel);
  chains_.clear();
  // Counted out before the finish is noticed, so that the next gathered batch goes at once.
  Unqueue();
  return all;
}

}  // namespace Corvanta::Installer
