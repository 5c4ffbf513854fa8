/*
 * Gives the rest of the installer its folders, scope path and archive key through a replaceable
 * service. Until one is installed, every answer is an empty string, so callers must be ready for
 * that.
 */
#include "Corvanta/Installer/Foundation/Services.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
Internal::ServiceSlot<InstallerStateService> slot;
InstallerStateService& Default() {
  static InstallerStateService service;
  return service;
}
}  // namespace

std::string InstallerStateService::GetInstallFolder() { return ""; }
std::string InstallerStateService::GetUninstallFolder() { return ""; }
std::string InstallerStateService::GetScopePath() { return ""; }
std::string InstallerStateService::GetUIArchiveKey() { return ""; }

// The slot keeps only the pointer, so the service must outlive its time in the slot. Null brings
// the built-in service back.
void SetInstallerStateService(InstallerStateService* service) { slot.Set(service); }
InstallerStateService& GetInstallerStateService() { return slot.Get(Default()); }

std::string GetInstallFolder() { return GetInstallerStateService().GetInstallFolder(); }
std::string GetUninstallFolder() { return GetInstallerStateService().GetUninstallFolder(); }
std::string GetScopePath() { return GetInstallerStateService().GetScopePath(); }
std::string GetUIArchiveKey() { return GetInstallerStateService().GetUIArchiveKey(); }

}  // namespace Corvanta::Installer
