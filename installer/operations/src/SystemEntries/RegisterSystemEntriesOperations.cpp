#include "OperationsRegistration.h"

namespace Corvanta::Installer {

// None of this facility's classes is built yet.
void RegisterSystemEntriesOperations() {}

}  // namespace Corvanta::Installer
