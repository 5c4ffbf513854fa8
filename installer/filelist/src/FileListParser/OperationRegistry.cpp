/*
 * Keeps one factory per operation class in an array indexed by the class number. The public
 * functions first make sure that the library's own classes are stored, then read or swap a slot.
 * StoreOperationFactory leaves that step out, because it is what the step itself uses. A number
 * outside the array reads as null or an empty name, and a write to it is dropped.
 */
#include <atomic>

#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {
namespace {

// Zero-initialised before any code runs, so registrations from other libraries' start-up code
// find it ready.
std::atomic<FileOperationFactory> factories[kOperationClassCount];

// The static makes racing threads wait until the one registration is done. Entering it again from
// inside that registration would be undefined behaviour.
void RegisterOwnClassesOnce() {
  static const bool registered = (RegisterFileListOperations(), true);
  (void)registered;
}

// The order must match the numbers of OperationClass; too few names would compile and leave null
// pointers at the end.
const char* const kClassNames[kOperationClassCount] = {
    "BeginInstall",
    "FinishInstall",
    "OpenPass",
    "RequestCD",
    "CloseCD",
    "OpenBasePath",
    "CloseBasePath",
    "OpenTargetPath",
    "CloseTargetPath",
    "OpenSourcePath",
    "CloseSourcePath",
    "OpenArchive",
    "CloseArchive",
    "OpenRepackTarget",
    "CloseRepackTarget",
    "BeginNonfatal",
    "EndNonfatal",
    "Repack",
    "CreateShortcut",
    "CreateRegistryKey",
    "RemoveRegistryKey",
    "InstallDirectX",
    "CreateAddRemoveProgramsEntry",
    "MustExist",
    "CreateFolder",
    "Flunk",
    "Warn",
    "Log",
    "ProgressMessage",
    "DeleteFile",
    "LaunchOnShutdown",
    "PadInstallSize",
    "CreateUninstallData",
    "UpdateUninstallData",
    "RegisterInGamesExplorer",
    "GamesExplorerPlayTask",
    "GamesExplorerSupportTask",
    "WindowsFirewallAddApp",
    "UpdateAddRemoveProgramsVersion",
    "RegisterFileAssociation",
};

}  // namespace

const char* OperationClassName(OperationClass operationClass) {
  auto index = size_t(operationClass);
  return index < kOperationClassCount ? kClassNames[index] : "";
}

void StoreOperationFactory(OperationClass operationClass, FileOperationFactory factory) {
  auto index = size_t(operationClass);
  if (index < kOperationClassCount) factories[index].store(factory);
}

// Storing the library's classes first keeps them from overwriting a replacement made here. Null as
// factory unregisters the class.
FileOperationFactory RegisterOperationFactory(OperationClass operationClass, FileOperationFactory factory) {
  RegisterOwnClassesOnce();
  auto index = size_t(operationClass);
  return index < kOperationClassCount ? factories[index].exchange(factory) : nullptr;
}

FileOperationFactory GetOperationFactory(OperationClass operationClass) {
  RegisterOwnClassesOnce();
  auto index = size_t(operationClass);
  return index < kOperationClassCount ? factories[index].load() : nullptr;
}

}  // namespace Corvanta::Installer
