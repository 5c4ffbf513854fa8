/*
 * Enters the Create functions of the two archive operations into the factory registry, each under
 * its own operation class.
 */
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void RegisterArchiveOperations() {
  RegisterOperationFactory(OperationClass::OpenArchive, &OpenArchive::Create);
  RegisterOperationFactory(OperationClass::OpenRepackTarget, &OpenRepackTarget::Create);
}

}  // namespace Corvanta::Installer
