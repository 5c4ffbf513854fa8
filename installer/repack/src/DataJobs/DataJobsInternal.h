// What the job factories of the repack library share.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Jobs.h"

namespace Corvanta::Installer {

// Adds the job and feeds its slot from the predecessor; on success the index becomes the job's.
// A refusal is noted in InstallerErrors.log and gives the install-failed ERROR.
InstallerStatus AddConnectedJob(Jobs::JobGraph* graph, Jobs::Job* job, int32_t slot, int32_t& index);
// Notes a refused connection in InstallerErrors.log; the install-failed ERROR.
InstallerStatus ConnectFailure();

}  // namespace Corvanta::Installer
