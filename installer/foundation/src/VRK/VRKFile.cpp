// VRKFile: opening archived and loose files, and the questions about an open one.
#include <string>
#include <utility>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "VRK/VRKInternal.h"

namespace Corvanta::Installer {
namespace {
// Must run straight after the failed call, while SFileGetLastError still holds its error. A null
// name is shown as empty.
InstallerStatus OpenFailed(const char* name, ArchiveHandle archive) {
  return VRK::Error(
      InstallerStatus::kActionOpen,
      FormatLocalizedString("{Error%dOpening%sInArchive%s} {ContactTechSupport} (VRKFile::OpenFromArchive)",
                            int(SFileGetLastError()), PathToPosix(name ? name : "").c_str(),
                            ArchiveHandleToString(archive).c_str()));
}

// The common end of both OpenFromArchive overloads. A null blockIndex means that the caller gives
// no hint.
InstallerStatus OpenEx(const char* name, const uint8_t* md5, ArchiveHandle archive, uint32_t flags,
                       ArchiveFileHandle** out, int64_t requiredSize, uint32_t* blockIndex) {
  // Asked of every archive, a loose file at the base path wins.
  if (archive == 0) flags |= kOpenLooseWholeName;
  // Only kFileResultFailed is an error; any other result counts as opened.
  if (SFileOpenFileEx(archive, name, md5, flags, out, blockIndex, requiredSize) == kFileResultFailed)
    return OpenFailed(name, archive);
  return InstallerStatus::OK;
}
}  // namespace

VRKFile::~VRKFile() { Close(); }

// Handle and archive move together and the source is emptied, so the file is closed once.
VRKFile::VRKFile(VRKFile&& other) noexcept
    : archive_(std::exchange(other.archive_, 0)), cell_(std::exchange(other.cell_, nullptr)) {}

VRKFile& VRKFile::operator=(VRKFile&& other) noexcept {
  // A self-move would otherwise close the file and then take over the cleared members.
  if (this != &other) {
    Close();
    archive_ = std::exchange(other.archive_, 0);
    cell_ = std::exchange(other.cell_, nullptr);
  }
  return *this;
}

InstallerStatus VRKFile::Open(const char* name, const uint8_t* md5, ArchiveHandle archive, int64_t requiredSize) {
  // Opening over an open file would lose its handle, and with it a reference to its archive.
  if (cell_)
    return VRK::Error(InstallerStatus::kActionDefaultError,
                      FormatLocalizedString("{File%sAlreadyOpenedAs%s} {ContactTechSupport} (VRKFile::Open)",
                                            PathToPosix(name ? name : "").c_str(), PathToPosix(GetName()).c_str()));
  InstallerStatus status = OpenFromArchive(name, md5, archive, 0, &cell_, requiredSize);
  // Remembered only when the file is open. For a file asked of every archive this stays 0, and
  // GetArchiveName then answers "<unknown>".
  if (status.level < InstallerStatus::kError) archive_ = archive;
  return status;
}

// Archive 0 asks every archive, so OpenEx adds the flag that lets a loose file win.
InstallerStatus VRKFile::Open(const char* name, Md5 md5) { return Open(name, md5.data(), 0, kAnySize); }

InstallerStatus VRKFile::Open(const char* name, ArchiveHandle archive) {
  return Open(name, nullptr, archive, kAnySize);
}

InstallerStatus VRKFile::OpenFromArchive(const char* name, const uint8_t* md5, ArchiveHandle archive, uint32_t flags,
                                         ArchiveFileHandle** out, int64_t requiredSize) {
  return OpenEx(name, md5, archive, flags, out, requiredSize, nullptr);
}

InstallerStatus VRKFile::OpenFromArchive(const char* name, const uint8_t* md5, ArchiveHandle archive, uint32_t flags,
                                         ArchiveFileHandle** out, int64_t requiredSize, uint32_t blockIndexHint) {
  // The pointer is to this call's own copy of the hint, so a block index written through it
  // doesn't reach the caller.
  return OpenEx(name, md5, archive, flags, out, requiredSize, &blockIndexHint);
}

// Opens a file and detaches it from its archive. On success the caller owns *out and must close
// it; if the detaching fails, the file is closed here and *out is null.
InstallerStatus VRKFile::OpenDetached(const char* name, const uint8_t* md5, ArchiveHandle archive, uint32_t flags,
                                      ArchiveFileHandle** out) {
  InstallerStatus status = OpenFromArchive(name, md5, archive, flags, out);
  if (status.level >= InstallerStatus::kError) return status;
  // On failure the error is read before the file is closed, since the close could replace it.
  if (System_Varko::IOHandleDetachArchive(*out)) return status;
  // An archive's last reference went with a failed write-back; the file is no use without it.
  status = OpenFailed(name, archive);
  (void)SFileCloseFile(*out);  // opened for reading: its close loses nothing
  *out = nullptr;
  return status;
}

// Looks the name up without opening it. On a miss *found keeps its old value and the error has an
// empty message, so a caller who wants to show one must write it.
InstallerStatus VRKFile::FindInArchive(ArchiveHandle* found, const char* name, const uint8_t* md5,
                                       ArchiveHandle archive) {
  if (SFileGetFileInfo(archive, name, md5, 0, nullptr, nullptr, kAnySize) == kLookupNotFound)
    return VRK::Error(InstallerStatus::kActionOpen, "");
  *found = archive;
  return InstallerStatus::OK;
}

// May be called repeatedly: the members are cleared, so a second call, or the destructor after it,
// does nothing.
void VRKFile::Close() {
  // Files are opened here for reading: their close loses nothing.
  if (cell_) (void)SFileCloseFile(cell_);
  cell_ = nullptr;
  archive_ = 0;
}

// Gives an empty string both for a closed file and for a name that can't be copied.
std::string VRKFile::GetName() const {
  if (!cell_) return "";
  char buffer[1024];
  buffer[0] = '\0';
  return SFileCopyFileName(cell_, buffer, sizeof buffer) ? buffer : "";
}

// Uses the archive given to Open, not the one in which the file was found.
std::string VRKFile::GetArchiveName() const {
  char buffer[1024];
  if (archive_ == 0 || !SFileQueryArchiveName(archive_, buffer, sizeof buffer)) return "<unknown>";
  return buffer;
}

}  // namespace Corvanta::Installer
