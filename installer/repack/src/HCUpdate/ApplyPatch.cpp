/*
 * Applies a patch to old data in memory by forwarding to ApplyPatchFile, whose parameters take the
 * patch first and the old data after the output.
 */
#include "Corvanta/Installer/Repack/HCUpdate.h"

namespace Corvanta::Installer::HCUpdate {

InstallerStatus ApplyPatch(const char* entryName, const uint8_t* oldData, size_t oldLength, const uint8_t* patchData,
                           size_t patchLength, Util::Buffer* output, const uint8_t* digest) {
  return ApplyPatchFile(entryName, patchData, patchLength, output, oldData, oldLength, digest);
}

}  // namespace Corvanta::Installer::HCUpdate
