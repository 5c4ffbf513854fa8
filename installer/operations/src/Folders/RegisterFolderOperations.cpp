/*
 * Ties the folder creation, deletion, required-item and shutdown-launch classes to their static
 * Create functions, through which the parser builds an operation and reads its attributes. A class
 * not registered here cannot be built that way.
 */
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/Folders.h"
#include "Corvanta/Installer/Operations/LaunchOnShutdown.h"
#include "Corvanta/Installer/Operations/RequiredItems.h"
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
