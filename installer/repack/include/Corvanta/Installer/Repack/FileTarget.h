// FileTarget: the repack target of <repack_into type="file">. Each repack writes one plain file,
// named by the entry name under the installer state's target path, at the path the conflict
// manager gives for the current pass: a file that the record leaves to its writer is made by its
// open there, on the writer's thread, and written through that one descriptor. Every Open gives
// a file of its own, known by its handle, so that several writers fill different files at once;
// Write, Close and Discard act on the file of the handle they are given, each from one thread at
// a time.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "Corvanta/Lock.h"
#include "Corvanta/ThreadSafety.h"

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
  bool TakesConcurrentWrites() const override { return true; }
  InstallerStatus ConflictCheck(const char* entryName) override;
  InstallerStatus ConflictCheckTarget() override { return InstallerStatus::OK; }
  InstallerStatus BeginEntry(const char* entryName) override;
  // Knows the option "type_and_creator" with an 8-character value (type, then creator).
  OpenResult Open(const char* entryName, const char* sourceName, uint32_t size, const char* options,
                  uint32_t flags) override;
  InstallerStatus Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t position) override;
  // Counts the bytes written, in whole 4 KiB blocks, as consumed space, then closes; a file
  // closed without a failure has its data, and its writeback to the disk has begun.
  InstallerStatus Close(ArchiveFileHandle* handle) override;
  // Leaves an empty file; the commit or rollback deals with it.
  InstallerStatus Discard(ArchiveFileHandle* handle) override;
  // Waits while a program launched from the file runs: until it quits, a stop (CANCEL) or
  // kProgramWaitSeconds (ERROR naming the file).
  InstallerStatus Preflight(const char* entryName) override;
  // After an Info.plist, touches the bundle folder two levels above it.
  InstallerStatus Postflight(const char* entryName) override;
  // Every file still open is abandoned when a stop was requested.
  InstallerStatus ReleaseTarget() override;
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

 private:
  using RepackTarget::RepackTarget;
  ~FileTarget() override = default;

  struct OpenFile {
    InstallerFile file;
    uint32_t bytesWritten = 0;
    uint32_t pass = 0;  // the file's pass and path
    std::string path;
    bool made = false;  // this open made the file that the pre-creation left to its writer
  };
  // The open file of the handle, taken out of the table; null for a handle of none.
  std::unique_ptr<OpenFile> Take(ArchiveFileHandle* handle);

  Lock::Mutex lock_;
  std::map<ArchiveFileHandle*, std::unique_ptr<OpenFile>> open_ GUARDED_BY(lock_);
};

}  // namespace Corvanta::Installer
