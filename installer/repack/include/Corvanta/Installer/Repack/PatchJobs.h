// The jobs of the "ogg" and "patch" chains: the Ogg-to-WAV job, the patch job that applies one
// patch to the data before it, and the patch set-up job that extends a patch chain once its first
// patch has been read.
//
// A patch chain is built in two stages because whether the old file is needed at all is known
// only from the first patch: a patch that carries the whole result (a copy or a conversion) needs
// no old data, and then the old file is never read. The builder queues the reading of the first
// patch and a PatchSetupJob; that job runs inline on the thread that dispatches the jobs (the
// install thread while the engine waits for them) and queues the rest of the chain.
//
// Ogg-to-WAV and patch jobs run in parallel on the processing pool and touch only their own inputs
// and output.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Repack/RepackParameters.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "Corvanta/Jobs.h"

namespace Corvanta::Installer {

// Input 0: a ManagedBuffer with an Ogg Vorbis stream. Output: the WAV image.
class OggVorbisToWavJob final : public InstallerJob {
 public:
  explicit OggVorbisToWavJob(uint32_t fileListLine) : InstallerJob(1, fileListLine) {}
  OggVorbisToWavJob(uint32_t fileListLine, JobStatusQueue& statusQueue) : InstallerJob(1, fileListLine, statusQueue) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobOggToWav; }
};

// Input 0: the old data (a ManagedBuffer, empty when the patch needs none); input 1: the patch's
// bytes; input 2: PatchJobParams with the patch input's name and digest. Output: the patched data.
// A patch that fails to apply is an ERROR for the engine; there is no non-fatal path.
class PatchJob final : public InstallerJob {
 public:
  explicit PatchJob(uint32_t fileListLine) : InstallerJob(3, fileListLine) {}
  PatchJob(uint32_t fileListLine, JobStatusQueue& statusQueue) : InstallerJob(3, fileListLine, statusQueue) {}
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobPatch; }
};

// Adds an OggVorbisToWavJob fed by the predecessor at the given slot.
InstallerStatus AddOggVorbisToWavJob(Jobs::JobGraph* graph, uint32_t fileListLine, int32_t slot, int32_t& index);

// Building form: adds a PatchJob with no old data (input 0 an empty buffer) whose patch (input 1)
// is the predecessor's output. digest: the patch input's expected MD5 (null or all zero: none).
InstallerStatus AddPatchJob(Jobs::JobGraph* graph, uint32_t fileListLine, int32_t& index, const std::string& patchName,
                            const Md5Digest* digest = nullptr);
// Run-time form: adds a PatchJob with only its params set, connects nothing, and returns the new
// job's index.
int32_t AddPatchJob(Jobs::JobGraph* graph, const std::string& patchName, const Md5Digest& digest,
                    uint32_t fileListLine);
// Adds a PatchJob whose old data is the output of the job at sourceIndex (-1: none, an empty
// buffer) and whose patch is the given bytes; returns its index, or -1 when the old data could
// not be connected.
int32_t ConnectPatchJob(Jobs::JobGraph* graph, int32_t sourceIndex, const std::string& patchName,
                        const Md5Digest& digest, ManagedBuffer* patch, uint32_t fileListLine);

// What the second stage of a patch chain needs from the repack element. Copies everything it keeps:
// it lives until the set-up job is released, after the element has moved on.
class PatchSetupData : public Jobs::JobData {
 public:
  PatchSetupData(const std::array<int32_t, kRepackInputCount>& channels,
                 const std::array<std::string, kRepackInputCount>& names,
                 const std::array<Md5Digest, kRepackInputCount>& digests, uint32_t firstPatchIndex,
                 RepackTarget* target, std::string outputName, std::string options, float weight,
                 ArchiveHandle sourceArchive, int64_t position, int32_t expectedSize);

  std::array<int32_t, kRepackInputCount> channels;
  std::array<std::string, kRepackInputCount> names;  // empty: no input
  std::array<Md5Digest, kRepackInputCount> digests;  // all zero: none given
  uint32_t firstPatchIndex;                          // 1 to 7
  RepackTarget* target;                              // not owned
  std::string outputName;
  std::string options;
  float weight;
  ArchiveHandle sourceArchive;  // the archive holding the old file; 0: resolve it
  int64_t position;             // for the write job; -1: none
  int32_t expectedSize;         // for the write job; -1: none
};

// Input 0: the first patch's bytes; input 1: the PatchSetupData. Runs inline, adds the reading of
// the old file when the first patch needs it, the reading of every further patch and one PatchJob
// per patch, then the compress and write jobs, and submits them to the controller. No output.
class PatchSetupJob final : public InstallerJob {
 public:
  // Submits to the process's controller and reports into its status queue.
  explicit PatchSetupJob(uint32_t fileListLine);
  // Submits to this controller and reports into its status queue.
  PatchSetupJob(uint32_t fileListLine, InstallerJobController& controller);

  // True when the rest of the chain was submitted. Every failure to extend it is reported once as
  // an ERROR; nothing of the extension runs then.
  bool Execute() override;
  uint32_t GetPoolId() const override { return kJobPatchSetup; }

  // Adds the reading (and decoding) of the old file when the first patch needs it, leaving the
  // index of the job that yields the old data in sourceIndex (-1 on entry; unchanged when not
  // needed).
  static InstallerStatus AddSourceJobs(InstallerState& state, const PatchSetupData& data, Jobs::JobGraph* graph,
                                       int32_t& sourceIndex, const uint8_t* patchData, size_t patchLength,
                                       uint32_t fileListLine);

 private:
  InstallerStatus Extend(InstallerState& state, const PatchSetupData& data, ManagedBuffer* firstPatch,
                         Jobs::JobGraph* graph);

  InstallerJobController& controller_;
};

}  // namespace Corvanta::Installer
