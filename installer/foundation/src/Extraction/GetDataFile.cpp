// A data file on demand: extracted from the UI archive the unpack has reached unless an earlier
// call put it into the temporary data folder.
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/String.h"
#include "Extraction/ExtractionInternal.h"

namespace Corvanta::Installer {

InstallerStatus GetDataFile(const char* name) {
  const std::string& temp = GetTempDataFolder();
  if (temp.empty()) return RequireTempDataFolder();
  const std::string requested = PathToWindows(name ? name : "");
  // A name may already be a path inside the temporary data folder.
  std::string relative = requested;
  if (requested.size() >= temp.size() && String::PrefixEqualNoCase(requested.c_str(), temp.c_str(), temp.size()))
    relative = requested.substr(temp.size());
  if (!Internal::IsContainedName(relative, false)) return Internal::RefusedName(requested, "GetDataFile");
  if (File::GetFileType((temp + relative).c_str()) != File::kTypeNone) return InstallerStatus::OK;

  const int32_t selector = CurrentUIArchive();
  VRKArchive archive;
  InstallerStatus status = OpenUIDataArchives(archive, selector, 0);
  if (status.level >= InstallerStatus::kWarning) return status;

  const std::string member = DataFileMap::Get()->GetArchiveName(requested.c_str(), true);
  status = ExtractDataFile(member.c_str(), false, selector, 0);
  if (status.level >= InstallerStatus::kError) {
    const int32_t other = selector == kUIArchivePreload ? kUIArchiveMain : kUIArchivePreload;
    InstallerStatus second = ExtractDataFile(member.c_str(), false, other, 0);
    // The success replaces the first error whole: a success carries no failed action.
    if (second.level < InstallerStatus::kWarning) status = second;
  }
  return status;
}

}  // namespace Corvanta::Installer
