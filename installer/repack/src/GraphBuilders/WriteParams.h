// The write job's settings of a repack, as every graph builder passes them.
#pragma once
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/RepackParameters.h"

namespace Corvanta::Installer {

// The output name, input 0's name as the source name, the options, the duration weight, and the
// position, expected size and zero fill unchanged.
inline WriteJobParams MakeWriteParams(const RepackParams::Inputs& inputs, const RepackParams::Output& output,
                                      const RepackParams::Job& job) {
  WriteJobParams params;
  params.entryName = output.to;
  params.sourceName = inputs.names[0];
  params.options = output.options;
  params.weight = job.weight;
  params.position = job.writeOffset;
  params.expectedSize = output.expectedSize;
  params.zeroFill = output.trailingZeros;
  return params;
}

}  // namespace Corvanta::Installer
