// The index of which UI archive folder supplies which data file.
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Extraction.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/String.h"
#include "DataFiles/DataFilesInternal.h"

namespace Corvanta::Installer {
namespace {

// Serialises creation, refilling and deletion of the singleton.
Lock::Mutex creationMutex;
DataFileMap* singleton GUARDED_BY(creationMutex) = nullptr;


// The names below the folder, relative to it; an enumeration error ends the list early.
bool ListArchiveFolder(VRKArchive& archive, const std::string& folder, std::vector<std::string>* out) {
  out->clear();
  VRKEnumerator enumerator;
  if (enumerator.Open(archive.GetHandle(), folder.c_str(), kEnumRecurse | kEnumFiles).level >= InstallerStatus::kError)
    return false;
  InstallerStatus status;
  for (;;) {
    std::string name;
    status.Merge(enumerator.Enumerate(name));
    if (status.level >= InstallerStatus::kError || name.empty()) break;
    out->push_back(name);
  }
  return !out->empty();
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.size() >= prefix.size() &&
         String::PrefixEqualNoCase(text.c_str(), prefix.c_str(), prefix.size());
}

}  // namespace

DataFileMap* DataFileMap::Get() {
  Lock::ScopedLock guard(creationMutex);
  if (!singleton) {
    DataFileMap* map = new DataFileMap();
    map->Fill(kUIArchivePreload);
    singleton = map;
  }
  return singleton;
}

void DataFileMap::Rebuild() {
  Lock::ScopedLock guard(creationMutex);
  if (singleton) singleton->Fill(kUIArchiveMain);
}

void DataFileMap::Destroy() {
  Lock::ScopedLock guard(creationMutex);
  delete singleton;
  singleton = nullptr;
}

void DataFileMap::Fill(int32_t selector) {
  VRKArchive archive;
  if (OpenUIDataArchives(archive, selector, 0).level >= InstallerStatus::kError) return;
  AddInstallCDFolder(archive, "InstallCD\\ALL");
  AddInstallCDFolder(archive, Internal::ProductInstallCDFolder());
}

void DataFileMap::AddInstallCDFolder(VRKArchive& archive, const std::string& folder) {
  const std::string language = InstallerGetLanguage();
  std::vector<std::string> names;
  // The locale-independent files: the first folder that has any.
  const std::string global = Internal::GlobalBranch(folder);
  for (const std::string& candidate : {global + "\\Unpack\\" + language + "\\", global + "\\Unpack\\", folder + "\\"}) {
    if (ListArchiveFolder(archive, candidate, &names)) {
      AddFolder(candidate, names);
      break;
    }
  }
  // The locale's files: its language folder, else its files for every language and its licences.
  const std::string locale = Internal::LocaleBranch(folder);
  if (std::string own = locale + "\\Unpack\\" + language + "\\"; ListArchiveFolder(archive, own, &names)) {
    AddFolder(own, names);
    return;
  }
  if (std::string shared = locale + "\\Unpack\\"; ListArchiveFolder(archive, shared, &names)) AddFolder(shared, names);
  if (std::string licences = locale + "\\EULA\\"; ListArchiveFolder(archive, licences, &names)) AddFolder(licences, names);
}

void DataFileMap::AddFolder(const std::string& folder, const std::vector<std::string>& names) {
  Lock::ScopedLock guard(lock_);
  folders_.push_back(folder);
  const int32_t index = int32_t(folders_.size() - 1);
  for (const std::string& name : names) names_[name] = index;
}

bool DataFileMap::PrefixFolder(std::string* name) {
  auto found = names_.find(*name);
  if (found == names_.end()) return false;
  name->insert(0, folders_[size_t(found->second)]);
  return true;
}

std::string DataFileMap::GetArchiveName(const char* path, bool prefixFolder) {
  std::string result = PathToWindows(path ? path : "");
  // Only a folder the path starts with is taken off: one that occurs further in says nothing
  // about where the name begins. Of several, the longest is the path's folder.
  size_t strip = StartsWithNoCase(result, GetTempDataFolder()) ? GetTempDataFolder().size() : 0;
  Lock::ScopedLock guard(lock_);
  for (const std::string& folder : folders_)
    if (folder.size() > strip && StartsWithNoCase(result, folder)) strip = folder.size();
  result.erase(0, strip);
  ReplaceExtension(&result, "wav", "ogg");
  if (prefixFolder) (void)PrefixFolder(&result);  // a name the map does not know stays bare
  return result;
}

}  // namespace Corvanta::Installer
