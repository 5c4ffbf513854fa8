#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "FileListParser/ArchiveListInternal.h"

namespace Corvanta::Installer {

InstallerStatus FileListParser::ReuseArchive(const char* const* attributes) {
  if (ComparisonParser::IsSkipping() || DatasetParser::IsSkipping()) return InstallerStatus::OK;
  ArchivePathAttribute attribute;
  InstallerStatus result = ParseArchivePath(attributes, &attribute);
  if (result.level >= InstallerStatus::kError) return result;
  if (attribute.path.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "A reuse archive tag is missing its path. {ContactTechSupport} (FileListParser::ReuseArchive)\n"));

  // Undefined, the key stays "{OriginalInstallPath}": the open fails and nothing is reused.
  const std::string folder = StringEnsureTrailingChar(Symbols.Expand("{OriginalInstallPath}"), '\\');
  const std::string full = folder + attribute.path;
  const size_t hash = full.find('#');
  const std::string archivePath = full.substr(0, hash);
  // The path is the file list's: it may name an archive of the earlier installation only.
  if (!IsPathUnder(archivePath.c_str(), folder.c_str(), true))
    return InstallerStatus::MakeError("The reuse archive \"" + PathToPosix(attribute.path) +
                                      "\" lies outside the earlier installation. (FileListParser::ReuseArchive)");

  ArchiveHandle archive = 0;
  bool opened = false;
  if (hash != std::string::npos) {
    // A view of an archive that is already open; the archives are open under their '/' path.
    ArchiveHandle parent = SFileFindOpenArchive(PathToPosix(archivePath).c_str());
    if (parent)
      opened = SFileOpenArchiveView(parent, full.substr(hash + 1).c_str(), TakeArchivePriority(1999), &archive);
  } else {
    opened = SFileOpenArchive(PathToPosix(full).c_str(), TakeArchivePriority(1999), 0x9848, &archive);
  }
  if (opened) {
    GetInstallerState().AddReuseArchive(archive);
    GetInstallLog().AppendLogLine("Loaded reuse archive " + full + ".");
  }
  return result;
}

}  // namespace Corvanta::Installer
