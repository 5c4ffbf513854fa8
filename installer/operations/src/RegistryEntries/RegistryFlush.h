// The write-back of the registry emulation after a change made in "postflighting".
#pragma once
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// Writes the emulation's preference files now rather than at shutdown, so that a crash after the
// commit cannot lose the record of the install. OK, or a WARNING naming the operation: the
// install has committed by then and stays successful.
InstallerStatus FlushRegistryEntries(const char* operation);

}  // namespace Corvanta::Installer
