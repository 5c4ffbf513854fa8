// Shared internals of the install folder and licence facility.
#pragma once

namespace Corvanta::Installer::Internal {

// The failure sound of a folder or request failure, played unless the engine is quiet.
void PlayInstallFailedSound();

// Sets the engine's stop request for a cancelled folder sheet, noting whether this cancel made it.
void StopForCancelledFolderChoice();

}  // namespace Corvanta::Installer::Internal
