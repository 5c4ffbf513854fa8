/*
 * Finds where an input's data lie: first in the archives of one channel, newest first, then as a
 * loose file under the source folder. The answer is an archive handle with the name inside it, or
 * handle 0 with a disk path, and OpenResolvedInput tells the two apart by that handle. The digest
 * plays a part in the archive search only.
 */
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Installer {
namespace {

bool IsListEntry(const ArchiveStackEntry& entry) {
  return entry.stamp == kReuseArchiveStamp || entry.stamp == kPatchArchiveStamp;
}

bool IsZero(const Md5Digest& digest) {
  for (uint8_t byte : digest)
    if (byte) return false;
  return true;
}

// The archive of the list that holds the name, newest first; 0 when none does.
ArchiveHandle FindInArchives(const std::vector<const ArchiveStackEntry*>& list, const std::string& name,
                             const Md5Digest& digest) {
  const bool anyDigest = IsZero(digest);
  for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
    // The reuse and patch archives hold data by digest only.
    if ((anyDigest && IsListEntry(**entry)) || (*entry)->handle == 0) continue;
    // Any result below an error counts as found, a warning included; an error moves the search on
    // to the next older archive.
    ArchiveHandle found = 0;
    if (VRKFile::FindInArchive(&found, name.c_str(), digest.data(), (*entry)->handle).level < InstallerStatus::kError)
      return found;
  }
  return 0;
}

}  // namespace

// The result is cleared first, so after a failure its name is empty and OpenResolvedInput refuses
// it.
InstallerStatus Converter::ResolveInput(InstallerState& state, const std::string& name, const Md5Digest& digest,
                                        int32_t channel, ResolvedInput* found) {
  *found = ResolvedInput{};
  if (channel < 0 || channel >= InstallerState::kChannelCount)
    return InstallerStatus::MakeError("The input " + PathToPosix(name) + " names the archive channel " +
                                      std::to_string(channel) + ", which does not exist. (Converter::ResolveInput)");
  // Held until the return, so the archive list and the paths stay the same through both searches
  // for whoever else changes them under this lock.
  Lock::ScopedLock hold(state.GetLock());
  // Joined without a separator: "Data/" and "a.bin" give "Data/a.bin", so the base path must bring
  // its own slash.
  const std::string lookupName = state.basePath + name;
  if (ArchiveHandle archive = FindInArchives(state.GetArchiveList(channel), lookupName, digest)) {
    *found = ResolvedInput{archive, lookupName};
    return InstallerStatus::OK;
  }
  // Outside every source scope there is no folder for loose inputs: a bare name would be taken
  // from wherever the process happens to be.
  if (!state.sourcePath.empty()) {
    std::string diskPath;
    InstallerStatus status = JoinScopedPath(state.sourcePath, lookupName, "Converter::ResolveInput", &diskPath);
    if (status.level >= InstallerStatus::kError) return status;
    diskPath = PathToPosix(diskPath);
    // A folder of that name does not count and ends in the error below.
    if (File::GetFileType(diskPath.c_str()) == File::kTypeFile) {
      *found = ResolvedInput{0, diskPath};
      return InstallerStatus::OK;
    }
  }
  return InstallerStatus::MakeErrorWithAction(
      "The installer file " + PathToPosix(lookupName) + " was found in no archive of channel " +
          std::to_string(channel) + (state.sourcePath.empty() ? "" : " nor in " + PathToPosix(state.sourcePath)) +
          ". (Converter::ResolveInput)",
      InstallerStatus::Action{InstallerStatus::kActionOpen, {}});
}

}  // namespace Corvanta::Installer
