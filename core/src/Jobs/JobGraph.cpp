#include <unordered_set>

#include "Corvanta/Jobs.h"

namespace Corvanta::Jobs {

JobGraph* JobGraph::Create() { return new JobGraph(); }

void JobGraph::Destroy(JobGraph* graph) { delete graph; }

int32_t JobGraph::AddJob(JobGraph* graph, Job* job) {
  if (!graph || !job) return -1;
  graph->jobs.emplace_back(job);
  graph->outgoing.push_back(-1);
  graph->fedSlots.push_back(0);
  return int32_t(graph->jobs.size() - 1);
}

RefPtr<Job> JobGraph::GetJob(JobGraph* graph, int32_t index) {
  if (!graph || index < 0 || size_t(index) >= graph->jobs.size()) return nullptr;
  return graph->jobs[size_t(index)];
}

bool JobGraph::Connect(JobGraph* graph, int32_t from, int32_t to, int32_t slot) {
  if (!graph) return false;
  size_t count = graph->jobs.size();
  if (from < 0 || to < 0 || size_t(from) >= count || size_t(to) >= count) return false;
  Job* consumer = graph->jobs[size_t(to)].get();
  if (slot < 0 || slot >= consumer->GetInputCount()) return false;
  if (graph->outgoing[size_t(from)] >= 0) return false;  // at most one successor
  if (graph->fedSlots[size_t(to)] & (1u << slot)) return false;
  if (consumer->GetInput(slot)) return false;  // preset
  graph->outgoing[size_t(from)] = int32_t(graph->edges.size());
  graph->fedSlots[size_t(to)] = uint8_t(graph->fedSlots[size_t(to)] | (1u << slot));
  graph->edges.push_back(Edge{uint32_t(from), uint32_t(to), uint32_t(slot)});
  return true;
}

bool JobGraph::Validate() const {
  // One job listed twice would be wired twice and could meet itself.
  std::unordered_set<const Job*> distinct;
  for (const RefPtr<Job>& job : jobs) {
    if (!distinct.insert(job.get()).second) return false;
    if (job->IsQueued()) return false;  // re-wiring a queued or running job is unsafe
  }
  // Each job has at most one successor, so following the chain from every job finds every cycle;
  // a job already known to lead to a chain end is not walked again, which keeps this linear.
  std::vector<uint8_t> state(jobs.size(), 0);  // 0 unvisited, 1 on the current walk, 2 leads to an end
  std::vector<size_t> chain;
  for (size_t i = 0; i < jobs.size(); ++i) {
    chain.clear();
    size_t at = i;
    for (;;) {
      if (state[at] == 1) return false;  // met the current walk again: a cycle
      if (state[at] == 2) break;
      state[at] = 1;
      chain.push_back(at);
      int32_t edge = outgoing[at];
      if (edge < 0) break;
      at = edges[size_t(edge)].to;
    }
    for (size_t c : chain) state[c] = 2;
    const Job* job = jobs[i].get();
    for (int32_t s = 0; s < job->GetInputCount(); ++s) {
      bool preset = job->GetInput(s) != nullptr;
      if (bool(fedSlots[i] & (1u << s)) == preset) return false;  // both or neither
    }
  }
  return true;
}

void JobGraph::Wire() {
  for (const Edge& edge : edges) jobs[edge.from]->SetSuccessor(jobs[edge.to].get(), edge.slot);
}

bool JobGraph::Submit(JobGraph* graph, JobController* controller) {
  if (!graph || !controller) return false;
  Lock::ScopedLock hold(controller->mutex);
  if (controller->pools.empty()) return false;
  if (!graph->Validate()) return false;
  graph->Wire();
  std::vector<Job*> ready;
  for (const Edge& edge : graph->edges) {
    Job* source = graph->jobs[edge.from].get();
    if (source->IsReady()) ready.push_back(source);
  }
  bool all = true;
  for (Job* job : ready) {
    if (!controller->Schedule(job)) all = false;
  }
  return all;
}

}  // namespace Corvanta::Jobs
