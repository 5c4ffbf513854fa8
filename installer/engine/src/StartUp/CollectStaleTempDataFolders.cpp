#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {
namespace {

uint8_t CollectStaleTempDataFolder(const File::DirEntry* entry) {
  const std::string& own = *static_cast<const std::string*>(entry->context);
  if (std::strncmp(entry->name, kTempDataFolderPrefix, sizeof kTempDataFolderPrefix - 1) != 0) return 1;
  char path[1024];
  if (!SFileMakeFullPath(path, sizeof path, entry->directory, entry->name) || own == path) return 1;
  // The temporary folder is private, but nothing in it is deleted that is not a folder of ours, nor
  // the folder of a run that is still going (another product's installer, which runs beside this one).
  if (!IsStaleTempDataFolder(path)) return 1;
  ListFolderForDeletion(path);
  (void)InstallerDeleteAtExit(GetTempDataFolderLockPath(path).c_str());  // always OK
  return 1;
}

}  // namespace

void CollectStaleTempDataFolders() {
  const std::string& temp = GetTempDataFolder();
  if (temp.empty()) return;
  char* real = ::realpath(PathToPosix(temp).c_str(), nullptr);
  if (!real) return;
  std::string own = real;
  std::free(real);
  const size_t cut = own.find_last_of('/');
  if (cut == std::string::npos || cut == 0) return;
  const std::string parent = own.substr(0, cut);
  (void)File::EnumerateDirectory(parent.c_str(), &own, CollectStaleTempDataFolder, true);
}

}  // namespace Corvanta::Installer
