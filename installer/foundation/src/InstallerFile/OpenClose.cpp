// Opening, creating and closing an InstallerFile.
#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "InstallerFile/InstallerFileInternal.h"

namespace Corvanta::Installer {
namespace {
InstallerStatus AlreadyOpen(const std::string& path, const std::string& current, const char* operation) {
  return FileStatus::Error(InstallerStatus::kActionDefaultError,
                           FormatLocalizedString("{File%sAlreadyOpenedAs%s} {ContactTechSupport} (%s)", path.c_str(),
                                                 current.c_str(), operation));
}
}  // namespace

// A failed close goes unreported here, so a caller that must know calls Close itself first; this
// second call then finds no handle and does nothing.
InstallerFile::~InstallerFile() { (void)Close(); }

std::string InstallerFile::GetName() const { return IsOpen() ? path_ : "<unknown>"; }

InstallerStatus InstallerFile::Open(const char* path) {
  std::string posix = PathToPosix(path ? path : "");
  // Tested before OpenPosix, which would overwrite handle_ and leave the first file without an
  // owner.
  if (IsOpen()) return AlreadyOpen(posix, path_, "InstallerFile::Open");
  return OpenPosix(posix, "InstallerFile::Open");
}

InstallerStatus InstallerFile::OpenPosix(const std::string& path, const char* operation) {
  // A loose disk file only, never looked for in an archive: read and write when the user may
  // write it, else read only.
  constexpr uint32_t kDiskFile = kOpenLooseWholeName | kOpenNoArchives;
  ArchiveFileHandle* handle = nullptr;
  // Only when both tries fail is it an error. For a file the user may only read, the first fails,
  // the second succeeds and the result is OK, so OK does not promise that writing will work.
  if (SFileOpenFile(0, path.c_str(), kDiskFile | kOpenReadWrite, &handle) == kFileResultFailed &&
      SFileOpenFile(0, path.c_str(), kDiskFile, &handle) == kFileResultFailed)
    return FileStatus::Error(InstallerStatus::kActionOpen,
                             FormatLocalizedString("{CouldntOpenFile%s} {ContactTechSupport} (%s)", path.c_str(),
                                                   operation));
  // Set only after success: a failed open leaves the object as it was.
  handle_ = handle;
  path_ = path;
  return InstallerStatus::OK;
}

InstallerStatus InstallerFile::OpenRF(const char* path) {
  std::string posix = PathToPosix(path ? path : "");
  if (IsOpen()) return AlreadyOpen(posix, path_, "InstallerFile::OpenRF");
  // path_ becomes the fork's path, so GetName and later messages name the fork rather than the
  // file.
  return OpenPosix(Platform::ResourceForkPath(posix), "InstallerFile::OpenRF");
}

InstallerStatus InstallerFile::Create(const char* path) {
  return CreatePosix(PathToPosix(path ? path : ""), System_Varko::kOpenFileRead, "InstallerFile::Create");
}

// Differs from Create only in the flags passed on and the operation named in errors.
InstallerStatus InstallerFile::CreateNew(const char* path) {
  return CreatePosix(PathToPosix(path ? path : ""), 0, "InstallerFile::CreateNew");
}

InstallerStatus InstallerFile::CreatePosix(const std::string& posix, uint32_t flags, const char* operation) {
  // Creating over an open file would lose its handle and whatever it has not written yet.
  if (IsOpen()) return AlreadyOpen(posix, path_, operation);
  ArchiveFileHandle* handle = nullptr;
  if (!System_Varko::OpenDiskFileIO(posix.c_str(), flags, &handle))
    return FileStatus::Error(InstallerStatus::kActionOpen,
                             FormatLocalizedString("{CouldntCreateFile%s} {ContactTechSupport} (%s)", posix.c_str(),
                                                   operation));
  handle_ = handle;
  path_ = posix;
  return InstallerStatus::OK;
}

// May be called again: without a handle the result is OK. The members are reset even when the
// close fails, so the same handle is not tried twice, and path_ is cleared only after the message
// that needs it is built.
InstallerStatus InstallerFile::Close() {
  InstallerStatus status;
  if (handle_ && !SFileCloseFile(handle_))
    status = FileStatus::Error(InstallerStatus::kActionDefaultError,
                               FormatLocalizedString("{Error%dClosing%s} {ContactTechSupport} (InstallerFile::Close)",
                                                     int(Error::GetLastError()), path_.c_str()));
  handle_ = nullptr;
  path_.clear();
  return status;
}

void InstallerFile::CloseHandle() {
  if (!handle_) return;
  // Abandoning the file: the data it drops is meant to be lost, so its result says nothing.
  (void)SFileAbortFile(handle_);
  // path_ stays set; the null handle keeps a later Close, also the destructor's, from touching the
  // abandoned file again.
  handle_ = nullptr;
}

}  // namespace Corvanta::Installer
