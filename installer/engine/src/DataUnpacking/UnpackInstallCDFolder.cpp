#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {

InstallerStatus Unpack(const std::string& folder, int32_t archiveSet, uint32_t flags) {
  return ExtractDataFile(folder.c_str(), true, archiveSet, flags);
}

}  // namespace

InstallerStatus UnpackInstallCDFolder(const char* kind, int32_t archiveSet, uint32_t flags) {
  const std::string folderKind = kind ? kind : "";
  // The product's own folder first, then the one every product shares; the preload archive has
  // no shared folder.
  std::vector<std::string> entries;
  entries.push_back(Symbols.HasSymbol("ProductCode") ? "\\" + Symbols.Expand("{ProductCode}") : "");
  if (archiveSet != kUIArchivePreload) entries.push_back("\\ALL");

  InstallerStatus result;
  if (InstallerProductDefs.HasSymbol("LocCode")) {
    // Expanded on its own, so that braces in the product code or the kind are never taken as keys.
    const std::string locale = InstallerProductDefs.Expand("{LocCode}");
    for (const std::string& entry : entries) {
      InstallerStatus folder = Unpack("InstallCD" + entry + "\\" + locale + "\\" + folderKind + "\\", archiveSet, flags);
      if (folder.level <= InstallerStatus::kWarning)
        folder.Merge(Unpack("InstallCD" + entry + "\\Global\\" + folderKind + "\\", archiveSet, flags));
      // Every entry counts: a failed product folder must not be hidden by a shared one that worked.
      result.Merge(folder);
    }
    return result;
  }
  // Without a locale there is one folder; it is unpacked once for each entry, as files that are
  // already there are kept, the second pass only confirms the first.
  for (size_t i = 0; i < entries.size() && result.level < InstallerStatus::kError; ++i)
    result.Merge(Unpack("InstallCD\\" + folderKind + "\\", archiveSet, flags));
  return result;
}

}  // namespace Corvanta::Installer
