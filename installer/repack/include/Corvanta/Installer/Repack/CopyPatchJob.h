// The job that installs a copy-patch input too large to be held in memory: the input is the
// complete new file and is streamed into the repack target in chunks of 10 MiB. An input that
// begins with a patch is refused, for applying it would need the whole file in memory.
//
// The job runs once, on the write pool's thread, which every writer of a target shares, or on the
// entry's writer for a target that takes concurrent writes (each open a file of its own): while
// it runs it is the only user of its entry. The target is not owned: the installer state owns it
// and outlives the job.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

class CopyPatchJob : public InstallerJob {
 public:
  static constexpr uint32_t kChunkSize = kStreamChunkSize;

  // Input 0: an HSFileJobData with the input open. sourceName (input 0's name) and options reach
  // the target's Open, which takes a fork's prefix and the type and creator from them.
  CopyPatchJob(uint32_t fileListLine, RepackTarget* target, std::string entryName, std::string sourceName,
               std::string options);
  CopyPatchJob(uint32_t fileListLine, RepackTarget* target, std::string entryName, std::string sourceName,
               std::string options, JobStatusQueue& statusQueue);

  // True when the whole input reached a closed entry. Every failure is reported (or logged for a
  // non-fatal target) and leaves no entry behind; data that fail the sums the archive records are
  // streamed again, as a failed read is read again.
  bool Execute() override;
  uint32_t GetPoolId() const override { return code_; }

 private:
  RepackTarget* target_;
  std::string entryName_;
  std::string sourceName_;
  std::string options_;
  uint32_t code_;  // kJobCopyPatch, or the entry's writer's (WriteCodeFor)
};

}  // namespace Corvanta::Installer
