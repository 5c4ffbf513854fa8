#include "Corvanta/Installer/Repack/RepackServices.h"

#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Repack/FileTarget.h"
#include "Corvanta/Installer/Repack/ForkTarget.h"
#include "Corvanta/Installer/Repack/Repack.h"
#include "Corvanta/Installer/Repack/VRKTarget.h"

namespace Corvanta::Installer {
namespace {

class Factory final : public RepackTargetFactory {
 public:
  RepackTarget* CreateVRKTarget(const char* archivePath, int32_t version,
                                const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                const char* options) override {
    return VRKTarget::Create(archivePath, version, conflict, uninstall, options);
  }
  RepackTarget* CreateFileTarget(const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                 const char* options) override {
    return FileTarget::Create(conflict, uninstall, options);
  }
  RepackTarget* CreateForkTarget(const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                 const char* options) override {
    return ForkTarget::Create(conflict, uninstall, options);
  }
};

}  // namespace

void InstallRepackServices() {
  static Factory factory;  // lives to the end of the process, as the installer state does
  SetRepackTargetFactory(&factory);
  // The file list's <repack>, and with it <copy>, <extract> and <move>, which stand for repacks.
  (void)RegisterOperationFactory(OperationClass::Repack, &Repack::Create);
}

}  // namespace Corvanta::Installer
