// A member, or every file of an archive folder, into the temporary data folder.
#include <string>

#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Extraction/ExtractionInternal.h"

namespace Corvanta::Installer {
namespace {


// Copies the files below the archive folder to temp under their names relative to that folder:
// with folder "Sounds\" the member "Sounds\a\b.txt" becomes temp + "a\b.txt". Both joins are plain
// concatenation, so folder and temp must bring their own trailing separator.
InstallerStatus ExtractFolder(VRKArchive& archive, const std::string& folder, const std::string& temp) {
  if (!Internal::IsContainedName(folder, true)) return Internal::RefusedName(folder, "ExtractDataFile");
  InstallerStatus status;
  VRKEnumerator enumerator;
  status.Merge(enumerator.Open(archive.GetHandle(), folder.c_str(), kEnumRecurse | kEnumFiles));
  while (status.level < InstallerStatus::kError) {
    std::string entry;
    status.Merge(enumerator.Enumerate(entry));
    // An empty name without an error marks the end of the listing; a warning does not stop the
    // loop.
    if (status.level >= InstallerStatus::kError || entry.empty()) break;
    // The entry is checked on its own because it alone is appended to temp.
    if (!Internal::IsContainedName(entry, false)) {
      status.Merge(Internal::RefusedName(folder + entry, "ExtractDataFile"));
      break;
    }
    status.Merge(ExtractVRKFile(archive.GetHandle(), (folder + entry).c_str(), (temp + entry).c_str()));
  }
  return status;
}

}  // namespace

InstallerStatus ExtractDataFile(const char* name, bool folderMode, int32_t selector, uint32_t flags) {
  const std::string& temp = GetTempDataFolder();
  // With an empty temp the names joined below would be relative to the working directory.
  if (temp.empty()) return RequireTempDataFolder();
  VRKArchive archive;
  InstallerStatus status = OpenUIDataArchives(archive, selector, flags);
  if (status.level >= InstallerStatus::kError) return status;
  const std::string requested = PathToWindows(name ? name : "");
  if (folderMode) return ExtractFolder(archive, requested, temp);

  std::string member = requested;
  // A request for "a.wav" reads the member "a.ogg", which ExtractVRKFile decodes and writes as
  // "a.wav".
  ReplaceExtension(&member, "wav", "ogg");
  // The member without its archive folder is its name in the temporary data folder.
  const std::string local = DataFileMap::Get()->GetArchiveName(member.c_str(), false);
  if (!Internal::IsContainedName(local, false)) return Internal::RefusedName(member, "ExtractDataFile");
  return ExtractVRKFile(archive.GetHandle(), member.c_str(), (temp + local).c_str());
}

}  // namespace Corvanta::Installer
