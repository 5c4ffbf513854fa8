#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "GraphBuilders/GraphBuild.h"
#include "GraphBuilders/WriteParams.h"

namespace Corvanta::Installer {

// The stored bytes go into the target archive as they are, with the source's file entry, so that
// nothing is decoded or encoded. Whatever stands in the way of such a copy (a target that is no
// archive, an entry the archive library will not copy as blocks, a stored size other than the one
// expected, or any failure on the way) hands the whole input to the "raw" graph instead.
InstallerStatus BuildVarkoCopyJobs(const LookedUpInput& input0, uint32_t writeFlags, InstallerState& state,
                                   const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                   const RepackParams::Job& job) {
  const Md5Digest& digest = inputs.digests[0];
  const int64_t expected = output.expectedSize;
  bool copyable = false;
  uint64_t stored = 0;
  {
    GraphBuild build;
    if (build.Step(input0.status)) {
      InstallerStatus opened;
      if (expected != -1)
        opened = build.OpenInput(input0.location, digest, kOpenRaw, expected, inputs.lookupHints[0]);
      if (expected == -1 || opened.level >= InstallerStatus::kWarning)
        opened = build.OpenInput(input0.location, digest, kOpenRaw, -1, inputs.lookupHints[0]);
      build.Replace(opened);
    }
    ArchiveHandle archive = 0;
    if (build.Going()) build.Step(output.target.GetVRKArchive(&archive));
    if (build.Going()) {
      stored = SFileGetFileCompressedSize(build.GetHandle());
      copyable = SFileCanCopyFileFast(build.GetHandle(), archive, writeFlags, 0) &&
                 (expected == -1 || stored == uint64_t(expected));
    }
    if (copyable) {
      build.Step(AddReadJob(build.GetGraph(), job.line, build.GetInput(), build.Last()));
      if (build.Going() && job.writeOffset == -1)
        build.Step(AddBlockEntryJob(build.GetGraph(), job.line, build.GetInput(), 1, build.Last()));
      if (build.Going())
        build.Step(AddWriteJob(build.GetGraph(), job.line, &output.target, MakeWriteParams(inputs, output, job), 1,
                               build.Last()));
      build.SubmitGraph(stored);
      return build.Finish();
    }
  }  // the builder's input is let go before the "raw" graph opens it again
  return BuildPassthroughJobs(input0, writeFlags, state, inputs, output, job);
}

}  // namespace Corvanta::Installer
