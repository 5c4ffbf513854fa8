#include "OperationsRegistration.h"

namespace Corvanta::Installer {

// None of this facility's classes is built yet.
void RegisterFolderOperations() {}

}  // namespace Corvanta::Installer
