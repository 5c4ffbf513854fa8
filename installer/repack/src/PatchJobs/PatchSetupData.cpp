/*
 * Stores what PatchSetupJob needs to extend the graph once the first patch has been read. The
 * three arrays run in parallel, one index describing one input: 0 is the old file, and
 * firstPatchIndex is the patch already in memory.
 */
#include "Corvanta/Installer/Repack/PatchJobs.h"

namespace Corvanta::Installer {

// A nonzero sourceArchive makes the job open the old file by names[0] in that archive, without a
// lookup.
PatchSetupData::PatchSetupData(const std::array<int32_t, kRepackInputCount>& channels,
                               const std::array<std::string, kRepackInputCount>& names,
                               const std::array<Md5Digest, kRepackInputCount>& digests, uint32_t firstPatchIndex,
                               RepackTarget* target, std::string outputName, std::string options, float weight,
                               ArchiveHandle sourceArchive, int64_t position, int32_t expectedSize)
    : channels(channels),
      names(names),
      digests(digests),
      firstPatchIndex(firstPatchIndex),
      target(target),
      outputName(std::move(outputName)),
      options(std::move(options)),
      weight(weight),
      sourceArchive(sourceArchive),
      position(position),
      expectedSize(expectedSize) {}

}  // namespace Corvanta::Installer
