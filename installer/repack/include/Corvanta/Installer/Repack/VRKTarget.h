// VRKTarget: the repack target of <repack_into type="vrk">. Each repack adds one entry to a VRK
// archive, which is opened (or created, when its file is still empty) by whichever caller needs it
// first; ReleaseTarget waits for the jobs, then writes the archive back and counts its growth as
// consumed space, or, after a stop, puts it back as it was.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/State/RepackTarget.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Installer {

class VRKTarget : public RepackTarget {
 public:
  // archivePath is the archive's path after the install; version 3 gives new archives raw-chunk
  // digests. The options are accepted and not read.
  static VRKTarget* Create(const char* archivePath, int32_t version, const ConflictResolution& resolution,
                           UninstallInfo* uninstall, const char* options);

  bool IsWholeFileTarget() override { return true; }
  bool UsesCompressor() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return InstallerStatus::OK; }
  // Registers the archive file.
  InstallerStatus ConflictCheckTarget() override;
  // Compressed through the compression front end unless the extension names a packed format.
  uint32_t AdjustFileFlags(const char* entryName, uint32_t flags) override;
  // Replaces an entry of that name; knows the option "delete_marker".
  OpenResult Open(const char* entryName, const char* sourceName, uint32_t size, const char* options,
                  uint32_t flags) override;
  InstallerStatus Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t position) override;
  InstallerStatus Close(ArchiveFileHandle* handle) override;
  // Removes the partly written entry; a removal that fails is an ERROR.
  InstallerStatus Discard(ArchiveFileHandle* handle) override;
  InstallerStatus Preflight(const char*) override { return InstallerStatus::OK; }
  InstallerStatus Postflight(const char*) override { return InstallerStatus::OK; }
  InstallerStatus OpenCompressor(uint32_t size, uint32_t flags, ArchiveFileHandle** compressor) override;
  // The archive is closed (or aborted) and the target deleted on every path.
  InstallerStatus ReleaseTarget() override;
  float GetDurationFactor() override { return 6.0f; }
  float GetDiskSpaceFactor() override { return 0.5f; }
  // Opens or creates the archive once; a failed first open is tried again by the next call.
  InstallerStatus GetVRKArchive(ArchiveHandle* archive) override;

  // Adds the archive file's growth since the last count to the consumed-space counter.
  InstallerStatus ReportConsumedDiskSpace(ArchiveFileHandle* io);

 private:
  VRKTarget(const char* archivePath, int32_t version, const ConflictResolution& resolution, UninstallInfo* uninstall);
  ~VRKTarget() override;

  std::string EntryLabel(ArchiveFileHandle* handle) const;

  ArchiveHandle archive_ = 0;
  std::string archivePath_;
  int64_t lastReportedSize_ = 0;
  Lock::Mutex mutex_;
  int32_t version_;
};

}  // namespace Corvanta::Installer
