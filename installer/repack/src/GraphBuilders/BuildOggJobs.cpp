#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "GraphBuilders/GraphBuild.h"
#include "GraphBuilders/WriteParams.h"

namespace Corvanta::Installer {
namespace {

// WAV data are about ten times the size of the Vorbis stream they come from.
constexpr uint64_t kWavPerVorbisByte = 10;

}  // namespace

// An Ogg Vorbis input always goes through memory: the graph is built before the WAV data exist, so
// the compressor is opened for one byte and the compress job gives it the real size when it runs.
InstallerStatus BuildOggJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState&,
                             const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                             const RepackParams::Job& job) {
  GraphBuild build;
  if (!build.Step(input0.status)) return build.Finish();
  const ResolvedInput& found = input0.location;
  const Md5Digest& digest = inputs.digests[0];
  if (!build.Step(build.OpenInput(found, digest, kOpenRaw))) return build.Finish();
  const uint64_t stored = SFileGetFileCompressedSize(build.GetHandle());
  const uint64_t decoded = SFileGetFileSize(build.GetHandle());
  const bool decoding = SFileIsFileCompressed(build.GetHandle());
  if (!build.Step(AddReadJob(build.GetGraph(), job.line, build.GetInput(), build.Last()))) return build.Finish();
  if (decoding && !build.Step(AddDecompressJob(build.GetGraph(), job.line, found.name.c_str(), digest.data(),
                                               found.archive, 1, build.Last(), build.GetInput())))
    return build.Finish();
  if (!build.Step(AddOggVorbisToWavJob(build.GetGraph(), job.line, 0, build.Last()))) return build.Finish();
  if (!build.Step(AddCompressJob(build.GetGraph(), job.line, &output.target, 1, writeFlags | kFileCompress, 1,
                                 build.Last())))
    return build.Finish();
  if (!build.Step(AddWriteJob(build.GetGraph(), job.line, &output.target, MakeWriteParams(inputs, output, job), 1,
                              build.Last())))
    return build.Finish();
  const uint64_t wav = (decoded == ~uint64_t(0) ? stored : decoded) * kWavPerVorbisByte;
  build.SubmitGraph(GraphBytes(stored, decoded, decoding, false) +
                    GraphBytes(wav, wav, false, output.target.UsesCompressor()));
  return build.Finish();
}

}  // namespace Corvanta::Installer
