/*
 * Tells where the installer was started from and finds volumes by name, through a replaceable
 * service. The built-in service takes the launch directory from the bundle's parent folder and
 * derives the bootstrap path from it.
 */
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/System.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
Internal::ServiceSlot<StartupService> slot;
StartupService& Default() {
  static StartupService service;
  return service;
}
}  // namespace

std::string StartupService::GetLaunchDirectory() {
  std::string folder;
  if (!System::GetBundleParentFolder(&folder)) return "";
  return folder;
}

std::string StartupService::GetBootstrapPath() {
  // Goes through the free function, so the folder comes from the installed service, which need not
  // be this object.
  std::string path = Installer::GetLaunchDirectory();
  for (char& c : path)
    if (c == '/') c = '\\';
  // "/Volumes/Disc" ends as "\Volumes\Disc\". An empty folder stays empty, so that a failed lookup
  // does not turn into the root "\".
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string StartupService::FindVolumeByName(const char* volumeName, const char* relativePath) {
  return FindDiscVolume(volumeName, relativePath);
}

void SetStartupService(StartupService* service) { slot.Set(service); }
StartupService& GetStartupService() { return slot.Get(Default()); }

std::string GetLaunchDirectory() { return GetStartupService().GetLaunchDirectory(); }
std::string GetBootstrapPath() { return GetStartupService().GetBootstrapPath(); }
std::string FindVolumeByName(const char* volumeName, const char* relativePath) {
  return GetStartupService().FindVolumeByName(volumeName, relativePath);
}

}  // namespace Corvanta::Installer
