// The local path of a data file: a loose file beside the installer overrides the archive copy, a
// language's file overrides the plain one, and a file extracted earlier is found again.
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "DataFiles/DataFilesInternal.h"

namespace Corvanta::Installer {

std::string InstallCDDataFiles::ResolveDataPath(const char* name, InstallerStatus& status, bool extractFirst) {
  if (!name) name = "";
  if (extractFirst) {
    status.Merge(GetDataFile(name));
    if (status.level >= InstallerStatus::kError) return "";
  }
  const std::string root = GetLaunchDirectory();
  const std::string language = InstallerGetLanguage();
  auto found = [&](const std::string& candidate) {
    if (!File::IsFile(candidate.c_str())) return false;
    CheckFileNameCase(name, candidate.c_str());
    return true;
  };
  for (const std::string& candidate : {root + language + "/" + name, root + name})
    if (found(candidate)) return PathToPosix(candidate);
  if (status.level >= InstallerStatus::kError) return "";
  // Without a temporary data folder nothing was extracted: a path relative to the working
  // directory would find whatever lies there.
  if (const std::string& temp = GetTempDataFolder(); !temp.empty())
    for (const std::string& candidate : {temp + language + "/" + name, temp + name})
      if (found(candidate)) return PathToPosix(candidate);
  return name;
}

}  // namespace Corvanta::Installer
