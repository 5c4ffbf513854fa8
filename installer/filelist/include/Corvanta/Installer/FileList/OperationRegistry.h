// The operation classes that the file-list parser can make, and the registry of their factories.
//
// The parser's element table names a class for each element that makes an operation; the class's
// static Create is found here. Each library that builds operation classes registers them from its
// own code; the file-list library's own classes are registered before the first use of the
// registry, so a later registration (a test's fake, say) always wins. An element whose class has
// no factory is not built yet and the parser reports it as it reports an unknown element.
//
// Registration and lookup may come from any thread; a factory registered while a file list is
// being read is used from the next tag on.
#pragma once
#include <cstddef>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

enum class OperationClass {
  BeginInstall,
  FinishInstall,
  OpenPass,
  RequestCD,
  CloseCD,
  OpenBasePath,
  CloseBasePath,
  OpenTargetPath,
  CloseTargetPath,
  OpenSourcePath,
  CloseSourcePath,
  OpenArchive,
  CloseArchive,
  OpenRepackTarget,
  CloseRepackTarget,
  BeginNonfatal,
  EndNonfatal,
  Repack,
  CreateShortcut,
  CreateRegistryKey,
  RemoveRegistryKey,
  InstallDirectX,
  CreateAddRemoveProgramsEntry,
  MustExist,
  CreateFolder,
  Flunk,
  Warn,
  Log,  // Installer::Log
  ProgressMessage,
  DeleteFile,
  LaunchOnShutdown,
  PadInstallSize,
  CreateUninstallData,
  UpdateUninstallData,
  RegisterInGamesExplorer,
  GamesExplorerPlayTask,
  GamesExplorerSupportTask,
  WindowsFirewallAddApp,
  UpdateAddRemoveProgramsVersion,
  RegisterFileAssociation,
};

constexpr size_t kOperationClassCount = size_t(OperationClass::RegisterFileAssociation) + 1;

// The class's name as its factory names itself in messages ("BeginInstall"; "Log" for
// Installer::Log).
const char* OperationClassName(OperationClass operationClass);

// Makes factory the class's factory and returns the one it had (null: none), so a caller can put
// it back. A null factory unregisters the class.
FileOperationFactory RegisterOperationFactory(OperationClass operationClass, FileOperationFactory factory);
// The class's factory; null while the class is not built.
FileOperationFactory GetOperationFactory(OperationClass operationClass);

}  // namespace Corvanta::Installer
