/*
 * Ties a target's entry names to files. An entry name is first joined to the target path, and that
 * path is the key under which the conflict manager registers the file, awaits its data and names
 * its place on disk for the current pass. The last two functions deal with a finished file, its
 * space and its writeback.
 */
#include "Targets/TargetFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus TargetFilePath(const char* entryName, const char* operation, std::string* path) {
  return JoinScopedPath(GetInstallerState().targetPath, entryName ? entryName : "", operation, path);
}

// The result can differ from the path given, so use it for opening the file and keep the path for
// registration and messages.
std::string TargetFileOnDisk(const std::string& path) {
  return ConflictManager::Get().GetPathAtPass(uint32_t(GetInstallerState().passNumber), path.c_str());
}

InstallerStatus RegisterTargetFile(const RepackTarget& target, const char* entryName, const char* operation) {
  std::string path;
  InstallerStatus status = TargetFilePath(entryName, operation, &path);
  // A name that was refused stops here and never reaches the conflict manager.
  if (status.level >= InstallerStatus::kError) return status;
  return RegisterTargetPath(target, path);
}

InstallerStatus RegisterTargetPath(const RepackTarget& target, const std::string& path) {
  ConflictResolution resolution;
  resolution.strategy = target.GetConflictResolution().strategy;
  resolution.message = target.GetConflictResolution().message;
  return ConflictManager::Get().AddFileOrWarn(uint32_t(GetInstallerState().passNumber), path.c_str(),
                                              target.GetUninstallInfo(), resolution, false);
}

InstallerStatus AwaitTargetFile(const char* entryName, const char* operation) {
  std::string path;
  InstallerStatus status = TargetFilePath(entryName, operation, &path);
  if (status.level >= InstallerStatus::kError) return status;
  if (ConflictManager::Get().AwaitFileData(uint32_t(GetInstallerState().passNumber), path.c_str()))
    return InstallerStatus::OK;
  return InstallerStatus::MakeError(FormatString("The file \"%s\" was left out before; nothing is written to it. (%s)",
                                                 PathToPosix(path).c_str(), operation));
}

void CountConsumedFileSpace(uint32_t bytes) {
  // In 32 bits, as the counter has always been fed.
  const uint32_t blocks = (bytes + 4095u) & ~4095u;
  GetInstallerState().AddConsumedDiskSpace(blocks);
}

void StartWriteback(const std::string& posixPath, uint32_t bytes) {
  if (bytes < kWritebackMinimum) return;
  // Read access is enough to start the writeback. O_NOFOLLOW makes the open fail if the last part
  // of the path is a symbolic link. The zero offset and length below stand for the whole file.
  const int fd = ::open(posixPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

}  // namespace Corvanta::Installer
