// ForkTarget: the repack target of <repack_into type="fork">. Each repack writes the data fork or
// the resource fork of a file under the installer state's target path, chosen by the prefix "DF."
// or "RF." of the input's file name. A data fork may end in a 32-byte trailer (":VER") that sets
// the file's type, creator and Finder flags and may itself be left out of the file.
//
// The trailer belongs to the end of the file, not to the end of each buffer: the last 32 bytes
// written are held back until Close, which examines them once.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {

class ForkTarget : public RepackTarget {
 public:
  static constexpr uint32_t kTrailerSize = 32;
  // Trailer flags.
  static constexpr uint32_t kTrailerNotWritten = 0x1;
  static constexpr uint32_t kTrailerTypeAndCreator = 0x2;
  static constexpr uint32_t kTrailerFinderFlags = 0x8;

  // The options are ignored.
  static ForkTarget* Create(const ConflictResolution& resolution, UninstallInfo* uninstall, const char* options);

  bool IsWholeFileTarget() override { return false; }
  InstallerStatus ConflictCheck(const char* entryName) override;
  InstallerStatus ConflictCheckTarget() override { return InstallerStatus::OK; }
  InstallerStatus BeginEntry(const char* entryName) override;
  // The source name's file-name part chooses the fork; size is counted as consumed space at Close.
  OpenResult Open(const char* entryName, const char* sourceName, uint32_t size, const char* options,
                  uint32_t flags) override;
  InstallerStatus Write(ArchiveFileHandle* handle, const void* data, uint32_t length, int64_t position) override;
  // Applies a data fork's trailer, writes what is held back, counts the declared size, closes; a
  // fork closed without a failure has its data.
  InstallerStatus Close(ArchiveFileHandle* handle) override;
  InstallerStatus Discard(ArchiveFileHandle* handle) override;
  InstallerStatus Preflight(const char*) override { return InstallerStatus::OK; }
  InstallerStatus Postflight(const char*) override { return InstallerStatus::OK; }
  InstallerStatus ReleaseTarget() override;
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

 private:
  using RepackTarget::RepackTarget;
  ~ForkTarget() override = default;

  InstallerStatus ApplyTrailer(bool* writeTail);

  InstallerFile file_;
  uint32_t forkKind_ = 0;  // 0 data fork, 1 resource fork
  uint32_t declaredSize_ = 0;
  std::array<uint8_t, kTrailerSize> tail_{};  // the data fork's last bytes, not yet written
  uint32_t tailSize_ = 0;
  uint64_t dataWritten_ = 0;  // of the data fork, not counting the bytes held back
  uint32_t pass_ = 0;         // the open fork's pass and the path of its file
  std::string path_;
};

}  // namespace Corvanta::Installer
