/*
 * Opens an entry on the repack target with the flags for job files and keeps the returned handle,
 * whatever status came with it.
 */
#include "Corvanta/Installer/State/Jobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

InstallerStatus RepackTargetData::Open(const char* entryName, const char* sourceName, uint32_t size,
                                       const char* options) {
  RepackTarget::OpenResult opened =
      target_->Open(entryName, sourceName, size, options, RepackTarget::kWriteJobFileFlags);
  handle_ = opened.handle;
  return opened.status;
}

}  // namespace Corvanta::Installer
