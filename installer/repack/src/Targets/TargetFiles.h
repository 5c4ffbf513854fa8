// What the file and fork targets share: the entry's path under the target path, its file on disk
// at the current pass, its registration, and the consumed space of a closed file.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

// The installer state's target path followed by the entry name. The entry name comes from the
// file list: a name whose ".." climbs out of the target folder is an ERROR naming `operation`.
[[nodiscard]] InstallerStatus TargetFilePath(const char* entryName, const char* operation, std::string* path);
// The file the conflict manager prepared for the path at the installer state's current pass.
std::string TargetFileOnDisk(const std::string& path);
// Registers the entry's file with the conflict manager for the current pass, not optional.
InstallerStatus RegisterTargetFile(const RepackTarget& target, const char* entryName, const char* operation);
// Registers a file path with the target's uninstall rule and conflict resolution, not optional.
InstallerStatus RegisterTargetPath(const RepackTarget& target, const std::string& path);
// A repack begins to write the entry's file at the current pass: the file awaits its data. An
// ERROR naming `operation` when the file was left out already.
InstallerStatus AwaitTargetFile(const char* entryName, const char* operation);
// Adds the bytes, raised to whole 4 KiB blocks, to the consumed-space counter.
void CountConsumedFileSpace(uint32_t bytes);
// Files of at least this many bytes start their writeback when they are closed.
constexpr uint32_t kWritebackMinimum = 128u << 10;
// Starts writing a closed file's data to the disk without waiting for it, so that the commit's
// flush, which stays the barrier, finds little left and the data stream to the disk while the
// install goes on. A small file is left to the flush; a failure here changes nothing.
void StartWriteback(const std::string& posixPath, uint32_t bytes);

}  // namespace Corvanta::Installer
