#include <string>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {
void OnFolderChosen(const char* folder, const char* appended, bool) { (void)FindInstall(folder, appended, true); }
}  // namespace

void ChooseInstallFolder() {
  const std::string current = GetInstallerState().installFolder;
  const std::string name = InstallerProductData.Expand("{DisplayProductName}");
  // Whoever looks for an existing installation picks its folder itself.
  const std::string append =
      TheConditions.IsSet("FindInstall") ? std::string() : InstallerProductData.Expand("{AppendToInstallLocation}");
  InstallerShowPathSheet(current.c_str(), name.c_str(), append.c_str(), GetRequiredSpace(), GetFolderRule(),
                         OnFolderChosen);
  // Outside an install request (a page's folder command) a cancel ends only the folder choice.
  if (!GetInstallerEngine().IsInstallRunning()) (void)ConsumeCancelledFolderChoice();
}

}  // namespace Corvanta::Installer
