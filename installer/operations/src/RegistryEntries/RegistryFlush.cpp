/*
 * Turns the yes-or-no answer of the registry flush into an installer status, placing the caller's
 * name in front of "/SRegFlush" in the warning.
 */
#include "RegistryEntries/RegistryFlush.h"

#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus FlushRegistryEntries(const char* operation) {
  if (SRegFlush()) return InstallerStatus::OK;
  return InstallerStatus::MakeWarning(FormatLocalizedString(
      "The registry values could not be saved. {ContactTechSupport} (%s/SRegFlush)", operation));
}

}  // namespace Corvanta::Installer
