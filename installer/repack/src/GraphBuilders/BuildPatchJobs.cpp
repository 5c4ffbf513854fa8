#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/CopyPatchJob.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "GraphBuilders/GraphBuild.h"

namespace Corvanta::Installer {
namespace {

// A first patch larger than this is streamed, never held in memory whole.
constexpr int64_t kLargestPatchInMemory = 104857600;

}  // namespace

// Input 0 is the old file, inputs 1 to 7 the patches, applied in index order. Only the first
// patch is queued here: whether the old file is read at all depends on what that patch is, which
// the patch set-up job learns once it has the patch's bytes, and extends the graph from there.
InstallerStatus BuildPatchJobs(const LookedUpInput&, uint32_t, InstallerState& state,
                               const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                               const RepackParams::Job& job) {
  GraphBuild build;
  int32_t first = 1;
  while (first < kRepackInputCount && inputs.names[first].empty()) ++first;
  if (first == kRepackInputCount) {
    build.Replace(InstallerStatus::MakeError("The patch of " + output.to + " names no patch. (BuildPatchJobs)"));
    return build.Finish();
  }
  ResolvedInput found;
  if (!build.Replace(Converter::ResolveInput(state, inputs.names[first], inputs.digests[first], inputs.channels[first],
                                             &found)))
    return build.Finish();
  const Md5Digest& digest = inputs.digests[first];
  if (!build.Replace(build.OpenInput(found, digest, kOpenRaw))) return build.Finish();
  const int64_t size = int64_t(SFileGetFileSize(build.GetHandle()));  // -1 when it cannot be known

  if (size > kLargestPatchInMemory) {
    // The stream installs the file's content, not its stored bytes: open it again, decoding.
    if (!build.Replace(build.OpenInput(found, digest, 0))) return build.Finish();
    Lock::RefPtr<CopyPatchJob> stream(
        new CopyPatchJob(job.line, &output.target, output.to, inputs.names[0], output.options));
    (void)stream->SetInput(0, build.GetInput());
    build.ScheduleJob(stream.get(), CopyPatchJob::kChunkSize);
    return build.Finish();
  }

  Lock::RefPtr<PatchSetupData> setup(new PatchSetupData(
      inputs.channels, inputs.names, inputs.digests, uint32_t(first), &output.target, output.to, output.options,
      job.weight, job.sourceArchive, job.writeOffset, output.expectedSize));
  const uint64_t stored = SFileGetFileCompressedSize(build.GetHandle());
  const bool decoding = SFileIsFileCompressed(build.GetHandle());
  if (!build.Step(AddReadJob(build.GetGraph(), job.line, build.GetInput(), build.Last()))) return build.Finish();
  if (decoding && !build.Step(AddDecompressJob(build.GetGraph(), job.line, found.name.c_str(), digest.data(),
                                               found.archive, 1, build.Last(), build.GetInput())))
    return build.Finish();
  Lock::RefPtr<PatchSetupJob> extend(new PatchSetupJob(job.line));
  (void)extend->SetInput(1, setup.get());
  const int32_t added = Jobs::JobGraph::AddJob(build.GetGraph(), extend.get());
  if (added < 0 || !Jobs::JobGraph::Connect(build.GetGraph(), build.Last(), added, 0)) {
    LogJobGraphFailure("Failed to connect jobs");
    build.Step(InstallerStatus::MakeError(MakeInstallFailedStatus()));
    return build.Finish();
  }
  // What the set-up job adds, it admits itself.
  build.SubmitGraph(GraphBytes(stored, uint64_t(size < 0 ? 0 : size), decoding, false));
  return build.Finish();
}

}  // namespace Corvanta::Installer
