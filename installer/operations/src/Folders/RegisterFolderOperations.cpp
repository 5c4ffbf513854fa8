#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Folders.h"
#include "Corvanta/Installer/LaunchOnShutdown.h"
#include "Corvanta/Installer/RequiredItems.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void RegisterFolderOperations() {
  using C = OperationClass;
  RegisterOperationFactory(C::CreateFolder, &CreateFolder::Create);
  RegisterOperationFactory(C::DeleteFile, &DeleteFile::Create);
  RegisterOperationFactory(C::MustExist, &MustExist::Create);
  RegisterOperationFactory(C::LaunchOnShutdown, &LaunchOnShutdown::Create);
}

}  // namespace Corvanta::Installer
