#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Repack/RepackParameters.h"

namespace Corvanta::Installer {

InstallerStatus OpenResolvedInput(const ResolvedInput& input, const uint8_t* md5, uint32_t flags,
                                  ArchiveFileHandle** out, int64_t requiredSize, uint32_t lookupHint) {
  *out = nullptr;
  if (input.name.empty())
    return InstallerStatus::MakeErrorWithAction("An input was opened before it was found. (OpenResolvedInput)",
                                                InstallerStatus::Action{InstallerStatus::kActionOpen, {}});
  // The archive handle 0 would also search every open archive by priority: a disk input is the
  // file itself or nothing.
  if (input.archive == 0) flags |= kOpenNoArchives | kOpenLooseWholeName;
  if (lookupHint == kNoLookupHint)
    return VRKFile::OpenFromArchive(input.name.c_str(), md5, input.archive, flags, out, requiredSize);
  return VRKFile::OpenFromArchive(input.name.c_str(), md5, input.archive, flags, out, requiredSize, lookupHint);
}

}  // namespace Corvanta::Installer
