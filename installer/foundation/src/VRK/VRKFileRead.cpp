// VRKFile: sizes and reads.
#include <cerrno>
#include <cstdint>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "VRK/VRKInternal.h"

namespace Corvanta::Installer {

// Works on the handle passed in, not on cell_. *size is written only on success.
InstallerStatus VRKFile::GetFileSize(uint32_t* size, ArchiveFileHandle* cell) {
  const uint64_t bytes = SFileGetFileSize(cell);
  const std::string name = PathToPosix(SFileGetFileName(cell));
  // All bits set is the failure value. It must be tested before the 4 GB limit, which it also
  // exceeds, or a failed query would be reported as a file that is too big.
  if (bytes == ~uint64_t(0))
    return VRK::Error(InstallerStatus::kActionDefaultError,
                      FormatLocalizedString("{Error%dGettingSizeOf%s} (VRKFile::GetFileSize)",
                                            int(SFileGetLastError()), name.c_str()));
  // 4294967295 bytes still fit; 4294967296 would become 0 in the cast.
  if (bytes > UINT32_MAX)
    return VRK::Error(InstallerStatus::kActionDefaultError,
                      FormatLocalizedString("{File%sIsOver4GB} (VRKFile::GetCompressedFileSize)", name.c_str()));
  *size = uint32_t(bytes);
  return InstallerStatus::OK;
}

InstallerStatus VRKFile::Read(uint32_t length, void* buffer) {
  // A read that ends early would pass part of the file for all of it.
  uint32_t count = 0;
  // If 100 bytes are asked for and 60 arrive, this is an error even when the call itself reports
  // success.
  if (SFileReadFile(cell_, buffer, length, &count) && count == length) return InstallerStatus::OK;
  const std::string archive = GetArchiveName();
  return VRK::Error(
      InstallerStatus::kActionDefaultError,
      FormatLocalizedString("{MediaError%dReading%sin%sonDisk%s} {ContactTechSupport} (VRKFile::Read)",
                            int(Error::GetLastError()), PathToPosix(GetName()).c_str(),
                            PathToPosix(archive).c_str(), PathGetRoot(archive).c_str()));
}

// A failed open returns with out untouched, while a later failure empties it. The local VRKFile
// closes the file on every return.
InstallerStatus VRKFile::ReadEntireFile(const char* name, ArchiveHandle archive, Util::ByteBuffer& out) {
  VRKFile file;
  InstallerStatus status = file.Open(name, archive);
  if (status.level > InstallerStatus::kWarning) return status;
  uint32_t size = 0;
  status.Merge(file.GetSize(&size));
  // Skipped after a failed size query, when size is still 0. A failed allocation is reported as
  // ENOMEM.
  if (status.level <= InstallerStatus::kWarning && !out.Resize(size))
    status.Merge(VRK::Error(InstallerStatus::kActionDefaultError,
                            FormatLocalizedString("{Error%dGettingSizeOf%s} (VRKFile::ReadEntireFile)",
                                                  int(Error::kSystemErrorBase + ENOMEM),
                                                  PathToPosix(name ? name : "").c_str())));
  // An empty file is read when it is open: there is nothing to ask the file for.
  if (status.level <= InstallerStatus::kWarning && size > 0) status.Merge(file.Read(size, out.bytes));
  if (status.level > InstallerStatus::kWarning) (void)out.Resize(0);  // freeing cannot fail
  return status;
}

}  // namespace Corvanta::Installer
