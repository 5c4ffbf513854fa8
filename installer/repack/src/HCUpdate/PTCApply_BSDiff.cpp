/*
 * Applies a bsdiff-type patch to the old data, writing into an output already sized by the caller.
 * The source is verified first, and a mismatch skips Apply, so the output is not written from the
 * wrong old file.
 */
#include <string>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "HCUpdateInternal.h"

namespace Corvanta::Installer::HCUpdate {

InstallerStatus PTCApply_BSDiff(const char* entryName, Patch::Patch& patch, Util::Buffer* output,
                                const uint8_t* sourceData, size_t sourceLength) {
  std::string detail;
  if (patch.VerifySource(sourceData, sourceLength, &detail) &&
      patch.Apply(sourceData, sourceLength, output->bytes, output->size)) {
    return InstallerStatus::OK;
  }
  return PatchError(entryName,
                    detail + FormatLocalizedString("(PTCApply_BSDiff failed.) {ContactTechSupport} (HCUpdate::PTCApply)"));
}

}  // namespace Corvanta::Installer::HCUpdate
