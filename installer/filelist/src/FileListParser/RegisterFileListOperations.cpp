/*
 * Stores the factories of this library's own operation classes, one slot each, when the registry
 * is first used. It goes through StoreOperationFactory, since the public functions would start
 * this registration again.
 */
#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/FileList/MessageOperations.h"
#include "FileListParser/FileListParserInternal.h"

namespace Corvanta::Installer {

// The classes of this library: the install bracket, the message operations and the scope closers.
void RegisterFileListOperations() {
  using C = OperationClass;
  // A class that is not stored here keeps a null slot until someone registers it, and until then
  // HandleTag refuses the tags that list it.
  StoreOperationFactory(C::BeginInstall, &BeginInstall::Create);
  StoreOperationFactory(C::FinishInstall, &FinishInstall::Create);
  StoreOperationFactory(C::BeginNonfatal, &BeginNonfatal::Create);
  StoreOperationFactory(C::EndNonfatal, &EndNonfatal::Create);
  StoreOperationFactory(C::Flunk, &Flunk::Create);
  StoreOperationFactory(C::Warn, &Warn::Create);
  StoreOperationFactory(C::Log, &Log::Create);
  // Only the closing halves: without a factory for OpenArchive, the start tag of "archive" is
  // refused while its end tag still works.
  StoreOperationFactory(C::CloseArchive, &CloseArchive::Create);
  StoreOperationFactory(C::CloseCD, &CloseCD::Create);
  StoreOperationFactory(C::CloseBasePath, &CloseBasePath::Create);
  StoreOperationFactory(C::CloseRepackTarget, &CloseRepackTarget::Create);
  StoreOperationFactory(C::CloseSourcePath, &CloseSourcePath::Create);
  StoreOperationFactory(C::CloseTargetPath, &CloseTargetPath::Create);
}

}  // namespace Corvanta::Installer
