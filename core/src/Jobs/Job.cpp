#include "Corvanta/Jobs.h"

namespace Corvanta::Jobs {

Job::Job(int32_t count) : inputCount(count < 0 ? 0 : (count > kMaxInputs ? kMaxInputs : count)) {}

Job::~Job() {
  // Release the successor chain iteratively: a long chain that is dropped as a whole (a cancelled
  // or abandoned graph) would otherwise recurse once per job. A count of 1 means this link is the
  // only holder, so nobody can take a new reference while the chain is unlinked.
  RefPtr<Job> next = std::move(successor);
  while (next && next->RefCount() == 1) {
    RefPtr<Job> after = std::move(next->successor);
    next = std::move(after);
  }
}

bool Job::IsReady() const {
  for (int32_t i = 0; i < inputCount; ++i) {
    if (!inputs[i]) return false;
  }
  return true;
}

bool Job::SetInput(int32_t slot, JobData* data) {
  if (slot < 0 || slot >= kMaxInputs) return false;
  inputs[slot] = data;  // adds the new reference before releasing the old one
  return true;
}

JobData* Job::GetInput(int32_t slot) const {
  if (slot < 0 || slot >= kMaxInputs) return nullptr;
  return inputs[slot].get();
}

void Job::SetSuccessor(Job* job, uint32_t slot) {
  successor = job;
  successorSlot = slot;
}

}  // namespace Corvanta::Jobs
