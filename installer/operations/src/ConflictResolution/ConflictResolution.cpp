// The shared resolution.
#include "Corvanta/Installer/ConflictResolution.h"

namespace Corvanta::Installer {

const ConflictResolution ConflictResolution::kReplace{ConflictResolution::replace, {}};

}  // namespace Corvanta::Installer
