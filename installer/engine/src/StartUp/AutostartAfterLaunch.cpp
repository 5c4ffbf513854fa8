#include <string>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/State/Bootstrap.h"

namespace Corvanta::Installer {

void AutostartAfterLaunch() {
  if (!InstallerGetOption(kOptionOptOut).empty()) return;
  const std::string folder = GetAutostartPath();
  if (folder.empty() && !IsAutostartInstall()) return;
  // The request checks the folder again and ends when it is refused; this check only sets the
  // install folder and its conditions before the request loads the file list.
  if (!folder.empty()) (void)FindInstall(folder.c_str(), nullptr, true);
  StartInstall(InstallerGetOption(kOptionConditions));
}

}  // namespace Corvanta::Installer
