/*
 * Finds the engine's operation list or creates it on demand; the engine owns it.
 */
#include "Corvanta/Installer/FileList/FileOperationList.h"

namespace Corvanta::Installer {

FileOperationList& GetFileOperationList() {
  InstallerEngine& engine = GetInstallerEngine();
  // A file list of another type counts as none.
  auto* list = dynamic_cast<FileOperationList*>(engine.GetFileList());
  if (!list) {
    auto owned = std::make_unique<FileOperationList>();
    list = owned.get();
    engine.SetFileList(std::move(owned));
  }
  return *list;
}

}  // namespace Corvanta::Installer
