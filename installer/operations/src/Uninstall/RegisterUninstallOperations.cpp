/*
 * Registers the factories of the two uninstall data operations, and that of CreateShortcut along
 * with them, so that operations of these classes can be built from their class value.
 */
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/CreateShortcut.h"
#include "Corvanta/Installer/Operations/UninstallData.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void RegisterUninstallOperations() {
  RegisterOperationFactory(OperationClass::CreateUninstallData, &CreateUninstallData::Create);
  RegisterOperationFactory(OperationClass::UpdateUninstallData, &UpdateUninstallData::Create);
  RegisterOperationFactory(OperationClass::CreateShortcut, &CreateShortcut::Create);
}

}  // namespace Corvanta::Installer
