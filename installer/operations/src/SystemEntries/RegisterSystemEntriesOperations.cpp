/*
 * Connects the operation classes for registry keys, the add/remove programs entry, DirectX,
 * install size, progress messages, Games Explorer, the firewall and file associations to the
 * Create functions of their types. Once this has run, the registry can build such an operation
 * from its class value alone.
 */
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/AddRemovePrograms.h"
#include "Corvanta/Installer/Operations/InstallDirectX.h"
#include "Corvanta/Installer/Operations/InstallSize.h"
#include "Corvanta/Installer/Operations/RegistryEntries.h"
#include "Corvanta/Installer/Operations/SystemRegistrations.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

// Only function pointers are handed over, so no operation is built here. The casts to void mark
// the ignored results as deliberate. A new operation of this group needs its own OperationClass
// value paired with its Create.
void RegisterSystemEntriesOperations() {
  using C = OperationClass;
  (void)RegisterOperationFactory(C::CreateRegistryKey, CreateRegistryKey::Create);
  (void)RegisterOperationFactory(C::RemoveRegistryKey, RemoveRegistryKey::Create);
  (void)RegisterOperationFactory(C::CreateAddRemoveProgramsEntry, CreateAddRemoveProgramsEntry::Create);
  (void)RegisterOperationFactory(C::UpdateAddRemoveProgramsVersion, UpdateAddRemoveProgramsVersion::Create);
  (void)RegisterOperationFactory(C::InstallDirectX, InstallDirectX::Create);
  (void)RegisterOperationFactory(C::PadInstallSize, PadInstallSize::Create);
  (void)RegisterOperationFactory(C::ProgressMessage, ProgressMessage::Create);
  (void)RegisterOperationFactory(C::RegisterInGamesExplorer, RegisterInGamesExplorer::Create);
  (void)RegisterOperationFactory(C::GamesExplorerPlayTask, GamesExplorerPlayTask::Create);
  (void)RegisterOperationFactory(C::GamesExplorerSupportTask, GamesExplorerSupportTask::Create);
  (void)RegisterOperationFactory(C::WindowsFirewallAddApp, WindowsFirewallAddApp::Create);
  (void)RegisterOperationFactory(C::RegisterFileAssociation, RegisterFileAssociation::Create);
}

}  // namespace Corvanta::Installer
