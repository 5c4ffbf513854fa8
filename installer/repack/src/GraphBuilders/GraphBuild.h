// What the five graph builders share: one run's graph, its reference on the input it opened, the
// index of the chain's last job and the status, merged step by step; and the hand-over of the
// finished work to the job controller.
//
// Install thread only. Once work is handed over, jobs may run on the pools at once: the builder
// touches neither them nor the input again, beyond letting its references go.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Repack/RepackParameters.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Jobs.h"

namespace Corvanta::Installer {

// Where the builders hand their work: the installer's job controller, unless a test has put a
// recorder in its place.
class JobSubmission {
 public:
  virtual ~JobSubmission() = default;
  [[nodiscard]] virtual bool Submit(Jobs::JobGraph* graph) = 0;
  [[nodiscard]] virtual bool Schedule(Jobs::Job* job) = 0;
  // A small entry's chain into the batch of its writer (`code`, the chain's write job's).
  [[nodiscard]] virtual bool ScheduleInBatch(Jobs::JobGraph* graph, uint32_t code, uint64_t bytes) = 0;
};
// Null puts the controller back. Between builds only.
void SetJobSubmission(JobSubmission* submission);

class GraphBuild {
 public:
  GraphBuild();
  // Destroys the graph (jobs never handed over are dropped with it, closing what they hold) and
  // releases the builder's reference on its input.
  ~GraphBuild();
  GraphBuild(const GraphBuild&) = delete;
  GraphBuild& operator=(const GraphBuild&) = delete;

  // Merges the step's result; true while building may go on (SUCCESS or MESSAGE).
  bool Step(const InstallerStatus& result);
  // The step's result takes the place of the current status, whatever either level.
  bool Replace(const InstallerStatus& result);
  bool Going() const { return status_.level <= InstallerStatus::kMessage; }

  // Opens the input into the builder's job data, by the name the lookup matched, in the archive
  // it was found in (or as the disk file alone). Closes what was open there before.
  [[nodiscard]] InstallerStatus OpenInput(const ResolvedInput& input, const Md5Digest& digest, uint32_t flags,
                                          int64_t requiredSize = -1, uint32_t lookupHint = kNoLookupHint);
  HSFileJobData* GetInput() const { return input_.get(); }
  ArchiveFileHandle* GetHandle() const { return input_->handle; }
  Jobs::JobGraph* GetGraph() const { return graph_; }
  // The index of the chain's last job, for the factories to connect to and move on.
  int32_t& Last() { return last_; }

  // Hands the graph to the controller, every job of it holding an admission of these bytes, once
  // they fit in the byte budget. Merges what the wait for room brought; a refusal is noted in
  // InstallerErrors.log and is the install-failed ERROR. Reports of other jobs collected while
  // waiting go to the caller with the result; an ERROR among them ends the build.
  void SubmitGraph(uint64_t bytes);
  // The same for one job scheduled alone.
  void ScheduleJob(InstallerJob* job, uint64_t bytes);
  // The same for the chain of a small entry, which runs in its writer's batch as one job (the
  // writer of the chain's last job, its write job).
  void SubmitInBatch(uint64_t bytes);

  // The builder's result. A build that stopped short of ERROR leaves the entry missing although
  // the install would go on as if it were there: the stop is an ERROR.
  InstallerStatus Finish() const;

 private:
  bool WaitForRoom(uint64_t bytes);
  // Gives every job of the graph an admission of these bytes.
  void HoldAdmission(uint64_t bytes);
  void Refused();

  Jobs::JobGraph* graph_;
  Lock::RefPtr<HSFileJobData> input_;
  int32_t last_ = -1;
  InstallerStatus status_;
  InstallerStatus carried_;  // what other jobs reported while this build waited for room
};

// The bytes a graph holds at once while it carries one input, for its admission: the stored
// bytes, the decoded data when they are decoded on the way, and one more copy when the target
// compresses it.
uint64_t GraphBytes(uint64_t stored, uint64_t decoded, bool decoding, bool compressing);

// The largest entry, stored and decoded, that goes through a writer's batch: one read and one
// write each, whose hand-offs between pools would cost more than the work.
constexpr uint64_t kSmallEntrySize = 128u << 10;
// Whether the input of this stored and decoded size goes into the target as a small entry: one
// that takes concurrent writes (plain files) and does not compress, and the first of its name.
bool IsSmallEntry(RepackTarget& target, const std::string& entryName, uint64_t stored, uint64_t decoded);

}  // namespace Corvanta::Installer
