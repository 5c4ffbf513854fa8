#include "Corvanta/Installer/Archives.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void RegisterArchiveOperations() {
  RegisterOperationFactory(OperationClass::OpenArchive, &OpenArchive::Create);
  RegisterOperationFactory(OperationClass::OpenRepackTarget, &OpenRepackTarget::Create);
}

}  // namespace Corvanta::Installer
