#include "RegistryEntries/RegistryFlush.h"

#include "Corvanta/Installer/Registry.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus FlushRegistryEntries(const char* operation) {
  if (SRegFlush()) return InstallerStatus::OK;
  return InstallerStatus::MakeWarning(FormatLocalizedString(
      "The registry values could not be saved. {ContactTechSupport} (%s/SRegFlush)", operation));
}

}  // namespace Corvanta::Installer
