// The archive member of a data file for the current product, locale and language.
#include <string>

#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "DataFiles/DataFilesInternal.h"

namespace Corvanta::Installer {

// Finds a data file's archive member by trying folders in a fixed order and taking the first hit.
// InstallCD\ALL is searched completely before the product's folder, so a copy there wins even over
// a more specific one.
std::string FindDataFileInFolder(ArchiveHandle archive, const char* name, const char* folder) {
  if (!name || !folder) return "";
  const std::string f = folder;
  const std::string locale = Internal::LocaleBranch(f);
  const std::string global = Internal::GlobalBranch(f);
  const std::string language = InstallerGetLanguage();
  const std::string candidates[] = {
      locale + "\\Unpack\\" + language + "\\" + name,
      locale + "\\Unpack\\" + name,
      global + "\\Unpack\\" + language + "\\" + name,
      global + "\\Unpack\\" + name,
      f + "\\" + name,
  };
  // Any answer except kLookupNotFound counts as a hit and ends the search.
  for (const std::string& member : candidates)
    if (SFileHasFile(archive, member.c_str(), 0, nullptr) != kLookupNotFound) return member;
  return "";
}

std::string InstallCDDataFiles::FindInstallCDDataFile(ArchiveHandle archive, const char* name) {
  std::string member = FindDataFileInFolder(archive, name, "InstallCD\\ALL");
  if (!member.empty()) return member;
  return FindDataFileInFolder(archive, name, Internal::ProductInstallCDFolder().c_str());
}

}  // namespace Corvanta::Installer
