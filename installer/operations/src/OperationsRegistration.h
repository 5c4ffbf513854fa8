// The registration of this library's operation classes with the file-list parser.
//
// Each facility registers its own classes (RegisterOperationFactory) from one function in
// src/<Facility>/Register<Facility>Operations.cpp. InstallOperationServices calls all of them at
// start-up; tests that parse file lists call it too. Main thread, before any file list is read.
#pragma once
#include "Corvanta/Installer/Operations/OperationServices.h"

namespace Corvanta::Installer {

// Pass, base, target and source path scopes, disc requests.
void RegisterScopeOperations();
// Archive scope and repack target scope.
void RegisterArchiveOperations();
// Folder creation and deletion, required items, launch on shutdown.
void RegisterFolderOperations();
// Uninstall data file, its update, shortcuts.
void RegisterUninstallOperations();
// Registry-emulation and add/remove-programs entries, the DirectX check, install-size padding and
// progress messages, attribute-only operations.
void RegisterSystemEntriesOperations();

}  // namespace Corvanta::Installer
