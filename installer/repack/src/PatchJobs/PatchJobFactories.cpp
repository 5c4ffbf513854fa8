/*
 * Creates the Ogg and patch jobs and wires their inputs into a graph. A patch job needs old data
 * in slot 0, the patch in slot 1 and its parameters in slot 2; each factory fills some of these
 * and leaves the rest to a connection or to its caller.
 */
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "DataJobs/DataJobsInternal.h"

namespace Corvanta::Installer {

InstallerStatus AddOggVorbisToWavJob(Jobs::JobGraph* graph, uint32_t fileListLine, int32_t slot, int32_t& index) {
  Lock::RefPtr<OggVorbisToWavJob> job(new OggVorbisToWavJob(fileListLine));
  return AddConnectedJob(graph, job.get(), slot, index);
}

InstallerStatus AddPatchJob(Jobs::JobGraph* graph, uint32_t fileListLine, int32_t& index, const std::string& patchName,
                            const Md5Digest* digest) {
  Lock::RefPtr<PatchJob> job(new PatchJob(fileListLine));
  Lock::RefPtr<ManagedBuffer> noOldData(new ManagedBuffer(0));
  Lock::RefPtr<PatchJobParams> params(new PatchJobParams(patchName, digest ? *digest : Md5Digest{}));
  (void)job->SetInput(0, noOldData.get());
  (void)job->SetInput(2, params.get());
  // The chain's current last job supplies the patch, not the old data, which is the empty buffer
  // set above.
  return AddConnectedJob(graph, job.get(), 1, index);
}

int32_t AddPatchJob(Jobs::JobGraph* graph, const std::string& patchName, const Md5Digest& digest,
                    uint32_t fileListLine) {
  Lock::RefPtr<PatchJob> job(new PatchJob(fileListLine));
  Lock::RefPtr<PatchJobParams> params(new PatchJobParams(patchName, digest));
  (void)job->SetInput(2, params.get());
  // Slots 0 and 1 are still open here; the caller must fill both, as PatchSetupJob::Extend does
  // with two Connect calls.
  return Jobs::JobGraph::AddJob(graph, job.get());
}

int32_t ConnectPatchJob(Jobs::JobGraph* graph, int32_t sourceIndex, const std::string& patchName,
                        const Md5Digest& digest, ManagedBuffer* patch, uint32_t fileListLine) {
  const int32_t index = AddPatchJob(graph, patchName, digest, fileListLine);
  Lock::RefPtr<Jobs::Job> job = Jobs::JobGraph::GetJob(graph, index);
  if (!job) return -1;
  // An index of -1 means no job reads an old file, as when the patch needs no source. Slot 0 still
  // gets an empty buffer, because PatchJob::Execute fails on a null input.
  if (sourceIndex != -1) {
    if (!Jobs::JobGraph::Connect(graph, sourceIndex, index, 0)) return -1;
  } else {
    Lock::RefPtr<ManagedBuffer> noOldData(new ManagedBuffer(0));
    (void)job->SetInput(0, noOldData.get());
  }
  (void)job->SetInput(1, patch);
  return index;
}

}  // namespace Corvanta::Installer
