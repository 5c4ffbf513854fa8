/*
 * Strips the double quotes from the pass-through option, whose lines LaunchOnShutdown hands over
 * as separate arguments.
 */
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

std::string GetPassThroughParams() { return StringRemoveChar(InstallerGetOption(kOptionPassThroughParams), '"'); }

}  // namespace Corvanta::Installer
