// The shared rules.
#include "Corvanta/Installer/UninstallInfo.h"

namespace Corvanta::Installer {

const UninstallInfo UninstallInfo::kNormal{};
const UninstallInfo UninstallInfo::kDefer{UninstallInfo::defer, {}};

}  // namespace Corvanta::Installer
