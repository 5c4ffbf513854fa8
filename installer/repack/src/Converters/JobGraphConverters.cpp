// The five converters that do their work as a job graph: each runs its own builder.
#include "Corvanta/Installer/Repack/Converter.h"

namespace Corvanta::Installer {

// A good status means that the jobs were queued, not that the entry is written: RunJobGraph
// returns after the builder does, and waits only while the pools are over their limit.
InstallerStatus PassthroughConverter::Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                             const RepackParams::Job& job) {
  return RunJobGraph(BuildPassthroughJobs, inputs, output, job);
}

InstallerStatus VarkoCopyConverter::Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                           const RepackParams::Job& job) {
  return RunJobGraph(BuildVarkoCopyJobs, inputs, output, job);
}

// The three parameter parts refer to fields of the repack operation, so the builder's jobs must
// copy whatever they use after this call.
InstallerStatus OggConverter::Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                     const RepackParams::Job& job) {
  return RunJobGraph(BuildOggJobs, inputs, output, job);
}

InstallerStatus CopyPatchConverter::Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                           const RepackParams::Job& job) {
  return RunJobGraph(BuildCopyPatchJobs, inputs, output, job);
}

// RunJobGraph looks up input 0 alone and hands a failed lookup on in input0.status; the builder
// decides what that means.
InstallerStatus PatchConverter::Repack(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                       const RepackParams::Job& job) {
  return RunJobGraph(BuildPatchJobs, inputs, output, job);
}

}  // namespace Corvanta::Installer
