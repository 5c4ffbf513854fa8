#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

uint8_t CollectFilesForDeletion(const File::DirEntry* entry) {
  char path[1024];
  // A path that does not fit cannot be deleted by it either; it stays, and so do its folders.
  if (!SFileMakeFullPath(path, sizeof path, entry->directory, entry->name)) return 1;
  // The contents first, so that the folder is empty when its turn comes. Links are reported as
  // files, so a linked folder is listed as the link and never entered.
  if (entry->isDirectory) (void)File::EnumerateDirectory(path, entry->context, CollectFilesForDeletion, true);
  (void)InstallerDeleteAtExit(path);
  return 1;
}

void ListFolderForDeletion(const char* folder) {
  const std::string root = PathTrimTrailingSeparators(PathToPosix(folder ? folder : ""));
  if (root.empty()) return;
  (void)File::EnumerateDirectory(root.c_str(), nullptr, CollectFilesForDeletion, true);
  (void)InstallerDeleteAtExit(root.c_str());
}

}  // namespace Corvanta::Installer
