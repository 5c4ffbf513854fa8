#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerPatchList.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "FileListParser/ArchiveListInternal.h"

namespace Corvanta::Installer {
namespace {

InstallerStatus OpenFailed(const std::string& path) {
  return InstallerStatus::MakeError(FormatLocalizedString(
      "{Error%dOpening%s} {ContactTechSupport} (FileListParser::PatchArchive)", int(SFileGetLastError() & 0xFFFF),
      path.c_str()));
}

}  // namespace

// A patch archive the file list names carries fixes the install needs: one that is not there or
// does not open fails the load, where it used to be skipped and the install reported success.
InstallerStatus FileListParser::PatchArchive(const char* const* attributes) {
  if (ComparisonParser::IsSkipping() || DatasetParser::IsSkipping()) return InstallerStatus::OK;
  ArchivePathAttribute attribute;
  InstallerStatus result = ParseArchivePath(attributes, &attribute);
  if (result.level >= InstallerStatus::kError) return result;
  if (attribute.path.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "A patch archive tag is missing its path. {ContactTechSupport} (FileListParser::PatchArchive)\n"));

  // No fixed buffer: a long path is opened as it is, never cut.
  const std::string folder = GetBootstrapPath();
  std::string full(folder.size() + attribute.path.size() + 2, '\0');
  if (!SFileMakeFullPath(full.data(), full.size(), folder.c_str(), attribute.path.c_str()))
    return OpenFailed(PathToPosix(folder + attribute.path));
  full.resize(full.find('\0'));
  const std::string posix = PathToPosix(full);
  if (!IsPathUnder(full.c_str(), folder.c_str(), true))
    return InstallerStatus::MakeError("The patch archive \"" + PathToPosix(attribute.path) +
                                      "\" lies outside the installer's folder. (FileListParser::PatchArchive)");

  ArchiveFileHandle* file = nullptr;
  constexpr uint32_t kReadExisting = File::kModeExisting | File::kModeReadNoLock | File::kModeRead;
  if (!System_Varko::OpenKeyedFileIO(posix.c_str(), kReadExisting, nullptr, 0, &file)) {
    // The file layer does not set the archive library's error number.
    if (!File::IsFile(posix.c_str()))
      return InstallerStatus::MakeError(FormatLocalizedString(
          "{File%sNotFound} {ContactTechSupport} (FileListParser::PatchArchive)", posix.c_str()));
    return OpenFailed(posix);
  }
  ArchiveHandle archive = 0;
  const bool opened = SFileOpenArchive(file, posix.c_str(), TakeArchivePriority(999), kArchiveDiskRefresh, &archive);
  InstallerStatus failed = opened ? InstallerStatus::OK : OpenFailed(posix);
  // The archive holds its own reference to the file; ours goes either way. Read only: its close
  // loses nothing.
  (void)SFileCloseFile(file);
  if (!opened) return failed;

  // The archive is used without its list, which only records what the patch holds.
  InstallerStatus list = ReadInstallerPatchList(GetInstallerState().GetPatchList(), archive);
  if (list.level == InstallerStatus::kError)
    list = InstallerStatus::MakeWarning(FormatLocalizedString(
        "The patch list of %s cannot be read: %s (FileListParser::PatchArchive)", posix.c_str(), list.message.c_str()));
  result.Merge(list);
  GetInstallerState().AddPatchArchive(archive);
  GetInstallLog().AppendLogLine("Loaded patch archive " + full + ".");
  return result;
}

}  // namespace Corvanta::Installer
