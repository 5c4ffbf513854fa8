/*
 * Runs one patch step of a chain: old data on input 0, the patch on input 1, its name and digest
 * on input 2. The patched buffer becomes the output, which the next patch job can take as its old
 * data.
 */
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"

namespace Corvanta::Installer {

bool PatchJob::Execute() {
  auto* old = dynamic_cast<ManagedBuffer*>(GetInput(0));
  auto* patch = dynamic_cast<ManagedBuffer*>(GetInput(1));
  auto* params = dynamic_cast<PatchJobParams*>(GetInput(2));
  // The casts give null for an absent input and for one of the wrong type, so both end here.
  if (!old || !patch || !params) {
    ReportError(InstallerStatus::MakeError(FormatLocalizedString("{InstallFailed} {ContactTechSupport} (PatchJob::Execute)")));
    return false;
  }
  // Starts empty because ApplyPatchFile sizes it; a target size of 0 leaves it empty and still
  // succeeds.
  Lock::RefPtr<ManagedBuffer> output(new ManagedBuffer(0));
  // The digest decides whether data that are no patch may stand for the new file.
  InstallerStatus status = HCUpdate::ApplyPatch(params->name.c_str(), old->data(), old->size, patch->data(),
                                                patch->size, output.get(), params->digest.data());
  if (status.level >= InstallerStatus::kError) {
    ReportError(status);
    return false;
  }
  SetOutput(output.get());
  return true;
}

}  // namespace Corvanta::Installer
