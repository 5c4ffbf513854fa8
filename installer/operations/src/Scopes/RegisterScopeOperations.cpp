/*
 * Ties the pass, base, source, target and disc-request classes to their Create functions. The
 * shared source-or-target base has no entry, since only its two concrete classes are built from a
 * list.
 */
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/Scopes.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void RegisterScopeOperations() {
  using C = OperationClass;
  RegisterOperationFactory(C::OpenPass, &OpenPass::Create);
  RegisterOperationFactory(C::OpenBasePath, &OpenBasePath::Create);
  RegisterOperationFactory(C::OpenSourcePath, &OpenSourcePath::Create);
  RegisterOperationFactory(C::OpenTargetPath, &OpenTargetPath::Create);
  RegisterOperationFactory(C::RequestCD, &RequestCD::Create);
}

}  // namespace Corvanta::Installer
