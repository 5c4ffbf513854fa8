/*
 * Tells whether a patch must be given the old file, so that PatchSetupJob can skip opening it.
 * Data that do not open as a patch count as a copy, since ApplyPatchFile takes them as the new
 * file itself.
 */
#include <memory>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"

namespace Corvanta::Installer::HCUpdate {

bool PatchNeedsSource(const uint8_t* patchData, size_t patchLength) {
  std::unique_ptr<Patch::Patch> patch(Patch::OpenFromMemory(patchData, patchLength));
  uint32_t type = patch ? patch->GetTransformType() : Patch::kTransformCopy;
  return type != Patch::kTransformCpog && type != Patch::kTransformCopy;
}

}  // namespace Corvanta::Installer::HCUpdate
