// The output of repack operations: an object a repack_into scope opens and the installer state holds
// until the scope ends. Each repack writes one entry into it; the concrete targets are an archive, a
// plain file and a file fork.
//
// Open, Write, Close and Discard of one entry are called by one job at a time, possibly on a pool
// thread; the phase operations (ConflictCheck, Preflight, Postflight, the factors) on the thread that
// runs the phases. Names and options are NUL-terminated; a source name may be null.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class UninstallInfo;  // the uninstall rule of the repack_into operation (file operations)

// The options text of a repack element: fields separated by '/', read as key, value, key, value from
// the start up to the first pair whose key or value is empty (a missing value counts as empty).
struct RepackOption {
  std::string key;
  std::string value;
};
std::vector<RepackOption> ParseRepackOptions(const char* options);  // null: none

class RepackTarget {
 public:
  // The open flags the write job passes: the entry takes the stored bytes as they come.
  static constexpr uint32_t kWriteJobFileFlags = kOpenRaw;

  // A copy of the repack_into operation's conflict resolution.
  struct ConflictResolution {
    int32_t strategy = 0;  // 0 warn, 1 already_installed, 2 replace, 3 overlay_folders
    std::string message;
  };

  struct OpenResult {
    InstallerStatus status;
    ArchiveFileHandle* handle = nullptr;  // the entry; valid only while status is below ERROR
  };

  // The uninstall information is not owned: the repack_into operation outlives the target.
  RepackTarget(const ConflictResolution& resolution, UninstallInfo* uninstall)
      : resolution_(resolution), uninstall_(uninstall) {}
  RepackTarget(const RepackTarget&) = delete;
  RepackTarget& operator=(const RepackTarget&) = delete;

  virtual bool IsWholeFileTarget() = 0;
  // Only a target that answers true gets compress jobs and OpenCompressor calls.
  virtual bool UsesCompressor() { return false; }
  // True when every Open gives a file of its own, so that writers of different entries may run
  // at once (the writes of one entry stay on one writer); false keeps every write of the target
  // on the one write thread.
  virtual bool TakesConcurrentWrites() const { return false; }
  // True turns job failures into warnings in the install log.
  virtual bool IsNonfatal() { return false; }
  virtual InstallerStatus ConflictCheck(const char* entryName) = 0;
  virtual InstallerStatus ConflictCheckTarget() = 0;
  virtual uint32_t AdjustFileFlags(const char* entryName, uint32_t flags) {
    (void)entryName;
    return flags;
  }
  // A repack is about to write the entry (install thread). A target whose entries are files of
  // the install has the file await its data, so that a file whose data never arrive is left out,
  // not committed empty; an ERROR when the file was left out already. Base: OK.
  virtual InstallerStatus BeginEntry(const char* entryName) {
    (void)entryName;
    return InstallerStatus::OK;
  }
  // size reserves space for the entry; flags are archive open flags (the write job passes
  // kWriteJobFileFlags, other callers 0).
  virtual OpenResult Open(const char* entryName, const char* sourceName, uint32_t size, const char* options,
                          uint32_t flags) = 0;
  // Writes at the entry's current position, call after call; no target reads the position.
  virtual InstallerStatus Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t position) = 0;
  // A null handle is accepted by both.
  virtual InstallerStatus Close(ArchiveFileHandle* handle) = 0;
  virtual InstallerStatus Discard(ArchiveFileHandle* handle) = 0;
  virtual InstallerStatus Preflight(const char* entryName) = 0;
  virtual InstallerStatus Postflight(const char* entryName) = 0;
  // flags are those AdjustFileFlags returned for the entry. Base: not an archive.
  virtual InstallerStatus OpenCompressor(uint32_t size, uint32_t flags, ArchiveFileHandle** compressor);
  // Finishes the output and deletes the target (the installer state forgets it whatever the result).
  virtual InstallerStatus ReleaseTarget() = 0;
  virtual float GetDurationFactor() = 0;
  virtual float GetDiskSpaceFactor() = 0;
  // Base of the three below: the target is not such an archive.
  virtual InstallerStatus DoVRKCopy();
  // On success *archive is the target's archive.
  virtual InstallerStatus GetVRKArchive(ArchiveHandle* archive);
  virtual InstallerStatus SetVRKVersion();
  virtual InstallerStatus SetBitField();

  const ConflictResolution& GetConflictResolution() const { return resolution_; }
  UninstallInfo* GetUninstallInfo() const { return uninstall_; }

  // The install thread, as an entry begins (a target that takes concurrent writes only): counts the
  // entries so far whose file bears the name (its last part, case folded, as the writers are
  // picked by it). An earlier entry's graph may not have queued its write yet when a later small
  // entry of the file would run whole in a batch: only the first of its name may.
  void NoteEntryBegun(const std::string& entryName);
  uint32_t CountEntriesNamed(const std::string& entryName) const;

 protected:
  virtual ~RepackTarget() = default;  // through ReleaseTarget only

 private:
  ConflictResolution resolution_;
  UninstallInfo* uninstall_;
  std::unordered_map<std::string, uint32_t> entriesNamed_;  // see NoteEntryBegun
};

}  // namespace Corvanta::Installer
