// FileTarget: the repack target of <repack_into type="file">. Each repack writes one plain file,
// named by the entry name under the installer state's target path, into the file the conflict
// manager prepared for the current pass. One file is open at a time; Close, Discard and
// ReleaseTarget act on that file whatever handle they are given.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

// What the wait for a running program consults: whether a program launched from the path (or a
// bundle holding it) runs, and the sleep between tests. Tests set their own.
struct RunningProgramProbe {
  bool (*isRunning)(const char* posixPath);
  void (*sleepMs)(uint32_t ms);
};

class FileTarget : public RepackTarget {
 public:
  // How long Preflight waits for a running program before it gives up, in seconds.
  static constexpr uint32_t kProgramWaitSeconds = 60;

  // The options are ignored.
  static FileTarget* Create(const ConflictResolution& resolution, UninstallInfo* uninstall, const char* options);
  // Null restores the system's probe. Before the install thread starts.
  static void SetRunningProgramProbe(const RunningProgramProbe* probe);

  bool IsWholeFileTarget() override { return true; }
  InstallerStatus ConflictCheck(const char* entryName) override;
  InstallerStatus ConflictCheckTarget() override { return InstallerStatus::OK; }
  InstallerStatus BeginEntry(const char* entryName) override;
  // Knows the option "type_and_creator" with an 8-character value (type, then creator).
  OpenResult Open(const char* entryName, const char* sourceName, uint32_t size, const char* options,
                  uint32_t flags) override;
  InstallerStatus Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t position) override;
  // Counts the bytes written, in whole 4 KiB blocks, as consumed space, then closes; a file
  // closed without a failure has its data.
  InstallerStatus Close(ArchiveFileHandle* handle) override;
  // Leaves an empty file; the commit or rollback deals with it.
  InstallerStatus Discard(ArchiveFileHandle* handle) override;
  // Waits while a program launched from the file runs: until it quits, a stop (CANCEL) or
  // kProgramWaitSeconds (ERROR naming the file).
  InstallerStatus Preflight(const char* entryName) override;
  // After an Info.plist, touches the bundle folder two levels above it.
  InstallerStatus Postflight(const char* entryName) override;
  InstallerStatus ReleaseTarget() override;
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

 private:
  using RepackTarget::RepackTarget;
  ~FileTarget() override = default;

  InstallerFile file_;
  uint32_t bytesWritten_ = 0;
  uint32_t pass_ = 0;  // the open file's pass and path
  std::string path_;
};

}  // namespace Corvanta::Installer
