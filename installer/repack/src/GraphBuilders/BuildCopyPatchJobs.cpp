#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "GraphBuilders/GraphBuild.h"
#include "GraphBuilders/WriteParams.h"

namespace Corvanta::Installer {

// Input 0 is a patch applied to no old data: one that carries the whole new file. It has no size
// limit; the patch job's output takes the input's size as the compressor's.
InstallerStatus BuildCopyPatchJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState&,
                                   const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                   const RepackParams::Job& job) {
  GraphBuild build;
  if (!build.Step(input0.status)) return build.Finish();
  const ResolvedInput& found = input0.location;
  const Md5Digest& digest = inputs.digests[0];
  if (!build.Step(build.OpenInput(found, digest, kOpenRaw))) return build.Finish();
  uint32_t size = 0;
  if (!build.Step(VRKFile::GetFileSize(&size, build.GetHandle()))) return build.Finish();
  const uint64_t stored = SFileGetFileCompressedSize(build.GetHandle());
  const bool decoding = SFileIsFileCompressed(build.GetHandle());
  if (!build.Step(AddReadJob(build.GetGraph(), job.line, build.GetInput(), build.Last()))) return build.Finish();
  if (decoding && !build.Step(AddDecompressJob(build.GetGraph(), job.line, found.name.c_str(), digest.data(),
                                               found.archive, 1, build.Last(), build.GetInput())))
    return build.Finish();
  if (!build.Step(AddPatchJob(build.GetGraph(), job.line, build.Last(), inputs.names[0], &digest)))
    return build.Finish();
  if (!build.Step(AddCompressJob(build.GetGraph(), job.line, &output.target, size, writeFlags, 1, build.Last())))
    return build.Finish();
  if (!build.Step(AddWriteJob(build.GetGraph(), job.line, &output.target, MakeWriteParams(inputs, output, job), 1,
                              build.Last())))
    return build.Finish();
  // The patched data are about the input's size again, and once more when compressed.
  build.SubmitGraph(GraphBytes(stored, size, decoding, false) +
                    GraphBytes(size, size, false, output.target.UsesCompressor()));
  return build.Finish();
}

}  // namespace Corvanta::Installer
