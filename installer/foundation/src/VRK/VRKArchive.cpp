// VRKArchive: an open archive held by the installer.
#include <string>
#include <utility>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "VRK/VRKInternal.h"

namespace Corvanta::Installer {
namespace {
// Reads the last archive error while building the message, so it must run before another archive
// call can replace that error.
InstallerStatus OpenFailed(const std::string& path) {
  return VRK::Error(InstallerStatus::kActionOpen,
                    FormatLocalizedString("{Error%dOpening%s} {ContactTechSupport} (VRKArchive::Open)",
                                          int(SFileGetLastError()), path.c_str()));
}
}  // namespace

// A destructor can't report a failed close; a caller who needs the status calls Close first.
VRKArchive::~VRKArchive() { (void)Close(); }

// The source is left with handle 0, as after Close, so just one object closes the archive.
VRKArchive::VRKArchive(VRKArchive&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

VRKArchive& VRKArchive::operator=(VRKArchive&& other) noexcept {
  // Without this test a self-move would close the very archive it should keep.
  if (this != &other) {
    (void)Close();  // as the destructor would
    handle_ = std::exchange(other.handle_, 0);
  }
  return *this;
}

// Both Open overloads ask this first: overwriting handle_ would lose the handle that Close needs.
InstallerStatus VRKArchive::CheckNotOpen(const std::string& path) const {
  if (!IsOpen()) return InstallerStatus::OK;
  return VRK::Error(InstallerStatus::kActionDefaultError,
                    FormatLocalizedString("{File%sAlreadyOpenedAs%s} {ContactTechSupport} (VRKArchive::Open)",
                                          path.c_str(), ArchiveHandleToString(handle_).c_str()));
}

InstallerStatus VRKArchive::Open(const char* path, uint32_t priority, uint32_t flags) {
  const std::string posix = PathToPosix(path ? path : "");
  InstallerStatus status = CheckNotOpen(posix);
  if (status.level != InstallerStatus::kSuccess) return status;
  // The result goes to a local first, so handle_ changes only when the open succeeds.
  ArchiveHandle handle = 0;
  if (!SFileOpenArchive(posix.c_str(), priority, flags | kArchiveDiskRefresh, &handle)) return OpenFailed(posix);
  handle_ = handle;
  return InstallerStatus::OK;
}

// Opens the file itself with the key, then builds the archive on that file handle instead of on
// the path.
InstallerStatus VRKArchive::Open(const char* path, const uint8_t* key, int32_t keyLength, uint32_t priority,
                                 uint32_t flags) {
  const std::string posix = PathToPosix(path ? path : "");
  InstallerStatus status = CheckNotOpen(posix);
  if (status.level != InstallerStatus::kSuccess) return status;
  constexpr uint32_t kReadExistingNoLock = File::kModeExisting | File::kModeReadNoLock | File::kModeRead;
  ArchiveFileHandle* file = nullptr;
  if (!System_Varko::OpenKeyedFileIO(posix.c_str(), kReadExistingNoLock, key, keyLength, &file))
    return OpenFailed(posix);
  ArchiveHandle handle = 0;
  const bool opened = SFileOpenArchive(file, posix.c_str(), priority, flags, &handle);
  // The message is made before the file is closed, so that the close can't change the error it
  // reports.
  if (!opened) status = OpenFailed(posix);
  // The archive holds its own reference to the file; ours goes whatever happened. It was opened
  // for reading, so its close loses nothing.
  (void)SFileCloseFile(file);
  if (opened) handle_ = handle;
  return status;
}

// Closing a closed archive succeeds. The handle is dropped even when the close fails, so a failure
// is reported once and the destructor doesn't try again.
InstallerStatus VRKArchive::Close() {
  if (!IsOpen()) return InstallerStatus::OK;
  // Named before the close: afterwards the handle no longer names anything.
  const std::string name = ArchiveHandleToString(handle_);
  const bool closed = SFileCloseArchive(handle_);
  handle_ = 0;
  if (closed) return InstallerStatus::OK;
  return VRK::Error(
      InstallerStatus::kActionOpen,
      FormatLocalizedString("{Error%dClosing%s} {ContactTechSupport} (VRKArchive::Close/SFileCloseArchive)",
                            int(SFileGetLastError()), name.c_str()));
}

}  // namespace Corvanta::Installer
