#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

InstallerStatus Converter::RunJobGraph(JobGraphBuilder builder, const RepackParams::Inputs& inputs,
                                       const RepackParams::Output& output, const RepackParams::Job& job) {
  InstallerState& state = GetInstallerState();
  LookedUpInput input0;
  input0.status = ResolveInput(state, inputs.names[0], inputs.digests[0], inputs.channels[0], &input0.location);
  const uint32_t writeFlags = output.target.AdjustFileFlags(output.to.c_str(), 1);
  InstallerStatus status = builder(input0, writeFlags, state, inputs, output, job);
  // The builder returns once its work is queued; the install thread waits here while the pools
  // hold more than they should, so that the queues stay bounded.
  if (status.level <= InstallerStatus::kWarning && state.GetJobController().IsAboveHighLimit())
    status.Merge(GetInstallerEngine().WaitForJobs(true));
  return status;
}

}  // namespace Corvanta::Installer
