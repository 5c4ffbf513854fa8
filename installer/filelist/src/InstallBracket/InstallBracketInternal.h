// What the two ends of a non-fatal block share.
#pragma once
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer::Internal {

// Waits for the pending jobs and applies the non-fatal rule of the phases to their result at the
// current depth, before the caller moves it: inside a block an ERROR becomes a MESSAGE.
InstallerStatus WaitForJobsAtCurrentDepth();

}  // namespace Corvanta::Installer::Internal
