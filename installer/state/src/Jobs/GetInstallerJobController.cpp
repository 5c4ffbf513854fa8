/*
 * Hands out one process-wide job controller, built on the first call.
 */
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

InstallerJobController& GetInstallerJobController() {
  static InstallerJobController controller;
  return controller;
}

}  // namespace Corvanta::Installer
