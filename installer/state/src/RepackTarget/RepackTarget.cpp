#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

InstallerStatus RepackTarget::OpenCompressor(uint32_t, uint32_t, ArchiveFileHandle**) {
  return InstallerStatus::MakeError("Current target is not an VRK archive. (RepackTarget::OpenCompressor)");
}

InstallerStatus RepackTarget::DoVRKCopy() {
  return InstallerStatus::MakeError("Current target is not an VRK archive. (RepackTarget::DoVRKCopy)");
}

InstallerStatus RepackTarget::GetVRKArchive(ArchiveHandle*) {
  return InstallerStatus::MakeError("Current target is not an VRK archive. (RepackTarget::GetVRKArchive)");
}

InstallerStatus RepackTarget::SetVRKVersion() {
  return InstallerStatus::MakeError("Current target is not a streamed VRK archive. (RepackTarget::SetVRKVersion)");
}

InstallerStatus RepackTarget::SetBitField() {
  return InstallerStatus::MakeError("Current target does not support BitFields. (RepackTarget::SetBitField)");
}

}  // namespace Corvanta::Installer
