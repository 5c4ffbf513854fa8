#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "GraphBuilders/GraphBuild.h"
#include "GraphBuilders/WriteParams.h"

namespace Corvanta::Installer {

// An input held in memory whole by the read, decompress and compress jobs while no larger than the
// job size limit; a larger one streams through a pass-through job, decoded by the archive library
// as it is read, so that it needs one chunk of memory. A small one into plain files runs its
// chain in its writer's batch, with no hand-off between pools.
InstallerStatus BuildPassthroughJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                                     const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                     const RepackParams::Job& job) {
  GraphBuild build;
  if (!build.Step(input0.status)) return build.Finish();
  const ResolvedInput& found = input0.location;
  const Md5Digest& digest = inputs.digests[0];
  if (!build.Step(build.OpenInput(found, digest, kOpenRaw, -1, inputs.lookupHints[0]))) return build.Finish();
  // The decoded size: what the pools would hold, and what the limit is about.
  uint32_t size = 0;
  if (!build.Step(VRKFile::GetFileSize(&size, build.GetHandle()))) return build.Finish();

  if (size > state.jobSizeLimit) {
    if (!build.Replace(build.OpenInput(found, digest, 0, -1, inputs.lookupHints[0]))) return build.Finish();
    Lock::RefPtr<PassThroughJob> stream(
        new PassThroughJob(&output.target, output.to, job.weight, job.line, inputs.names[0], output.options));
    (void)stream->SetInput(0, build.GetInput());
    build.ScheduleJob(stream.get(), PassThroughJob::kChunkSize);
    return build.Finish();
  }

  const uint64_t stored = SFileGetFileCompressedSize(build.GetHandle());
  const bool decoding = SFileIsFileCompressed(build.GetHandle());
  if (!build.Step(AddReadJob(build.GetGraph(), job.line, build.GetInput(), build.Last()))) return build.Finish();
  if (decoding && !build.Step(AddDecompressJob(build.GetGraph(), job.line, found.name.c_str(), digest.data(),
                                               found.archive, 1, build.Last(), build.GetInput())))
    return build.Finish();
  if (!build.Step(AddCompressJob(build.GetGraph(), job.line, &output.target, size, writeFlags, 1, build.Last())))
    return build.Finish();
  if (!build.Step(AddWriteJob(build.GetGraph(), job.line, &output.target, MakeWriteParams(inputs, output, job), 1,
                              build.Last())))
    return build.Finish();
  const uint64_t bytes = GraphBytes(stored, size, decoding, output.target.UsesCompressor());
  if (IsSmallEntry(output.target, output.to, stored, size))
    build.SubmitInBatch(bytes);
  else
    build.SubmitGraph(bytes);
  return build.Finish();
}

}  // namespace Corvanta::Installer
