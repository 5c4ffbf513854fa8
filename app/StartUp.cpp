/*
 * Derives the start-up paths from the bundle's location, then registers the services, which are
 * installed even when that location cannot be found.
 */
#include "StartUp.h"

#include <string>

#include "Corvanta/Installer/Bootstrap.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/OperationServices.h"
#include "Corvanta/Installer/RepackServices.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/System.h"

namespace Demo {

void StartUp() {
  char bundle[4096];
  if (Corvanta::System::GetMainBundlePath(bundle, int32_t(sizeof bundle))) {
    std::string folder = bundle;
    // Keeps the last slash: "/opt/demo/run" becomes "/opt/demo/". Without a slash, npos + 1 wraps
    // to 0 and the folder is empty.
    folder.resize(folder.rfind('/') + 1);
    Corvanta::Installer::SetBundlePath(bundle);
    Corvanta::Installer::SetLaunchDirectory(folder.c_str());
    Corvanta::Installer::SetBootstrapPath(Corvanta::Installer::PathToWindows(folder).c_str());
  }
  Corvanta::Installer::SetStartupService(&Corvanta::Installer::GetBootstrapValues());
  // Static, because the pointer registered below must outlive this call.
  static Corvanta::Installer::InstallerEngineService engineService;
  Corvanta::Installer::SetEngineService(&engineService);
  Corvanta::Installer::InstallOperationServices();
  Corvanta::Installer::InstallRepackServices();
}

}  // namespace Demo
