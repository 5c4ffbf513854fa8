/*
 * Writes a finished buffer as one entry on the calling thread, by opening, writing and then
 * closing or discarding it.
 */
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

InstallerStatus Converter::WriteOutput(RepackTarget& target, const Util::Buffer& buffer, const std::string& to,
                                       const std::string& sourceName, const std::string& options) {
  // The target takes sizes in 32 bits; unchecked, a buffer of 4 GiB plus 10 bytes would be opened
  // as 10 bytes.
  if (buffer.size > UINT32_MAX)
    return InstallerStatus::MakeError("The entry " + to + " is 4 GiB or larger. (Converter::WriteOutput)");
  RepackTarget::OpenResult opened =
      target.Open(to.c_str(), sourceName.c_str(), uint32_t(buffer.size), options.c_str(), 0);
  InstallerStatus status = opened.status;
  if (status.level >= InstallerStatus::kError) return status;
  // An empty buffer skips the write, yet the entry is still opened and closed, which gives a
  // zero-length entry.
  if (buffer.size != 0) status.Merge(target.Write(opened.handle, buffer.data(), uint32_t(buffer.size), -1));
  // A partly written entry is dropped rather than left looking complete.
  if (status.level <= InstallerStatus::kMessage)
    status.Merge(target.Close(opened.handle));
  else
    status.Merge(target.Discard(opened.handle));
  return status;
}

}  // namespace Corvanta::Installer
