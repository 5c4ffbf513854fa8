// What the parser's files and the registry share inside the library.
#pragma once
#include "Corvanta/Installer/FileList/OperationRegistry.h"

namespace Corvanta::Installer {

// The attribute list of end tags and closing operations: none.
inline constexpr const char* kNoAttributes[] = {nullptr};

// Registers the operation classes that this library builds. Called once, before the registry is
// first used, so it must not call back into the public registry functions.
void RegisterFileListOperations();
// The plain store of the registry, for RegisterFileListOperations.
void StoreOperationFactory(OperationClass operationClass, FileOperationFactory factory);

}  // namespace Corvanta::Installer
