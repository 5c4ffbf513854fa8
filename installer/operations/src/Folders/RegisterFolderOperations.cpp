#include "Corvanta/Installer/Folders.h"
#include "Corvanta/Installer/OperationRegistry.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void RegisterFolderOperations() {
  using C = OperationClass;
  RegisterOperationFactory(C::CreateFolder, &CreateFolder::Create);
  RegisterOperationFactory(C::DeleteFile, &DeleteFile::Create);
}

}  // namespace Corvanta::Installer
