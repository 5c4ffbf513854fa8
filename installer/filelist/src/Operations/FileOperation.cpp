#include "Corvanta/Installer/FileList/FileOperation.h"

#include "Corvanta/Installer/State/Progress.h"

namespace Corvanta::Installer {

InstallerStatus FileOperation::CalculateDiskSpaceAndInstallDuration() { return InstallerStatus::OK; }
InstallerStatus FileOperation::ConflictCheck() { return InstallerStatus::OK; }
InstallerStatus FileOperation::Preflight() { return InstallerStatus::OK; }
InstallerStatus FileOperation::ApplyScope() { return InstallerStatus::OK; }
InstallerStatus FileOperation::Postflight() { return InstallerStatus::OK; }
void FileOperation::EndProgress() {}
uint32_t FileOperation::GetFlags() { return kWaitForJobsBefore; }

void FileOperation::BeginProgress(bool* started) {
  // One step of the stack, so a job's report cannot come between the push and the advance.
  GetProgressStack().PushStep(weight_);
  *started = true;
}

}  // namespace Corvanta::Installer
