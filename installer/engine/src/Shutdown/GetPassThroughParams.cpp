#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Options.h"
#include "Corvanta/Installer/Strings.h"

namespace Corvanta::Installer {

std::string GetPassThroughParams() { return StringRemoveChar(InstallerGetOption(kOptionPassThroughParams), '"'); }

}  // namespace Corvanta::Installer
