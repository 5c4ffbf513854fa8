#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/OperationServices.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

void OperationEngineHooks::ResetConflictManager() { ConflictManager::Get().Reset(); }

namespace {

// The file list's install bracket registers its log file through this.
class ConflictManagerRegistration : public ConflictRegistration {
 public:
  InstallerStatus AddFileOrWarn(int32_t pass, const std::string& path, bool optional) override {
    return ConflictManager::Get().AddFileOrWarn(uint32_t(pass), path.c_str(), &UninstallInfo::kNormal,
                                                ConflictResolution::kReplace, optional);
  }
};

}  // namespace

void InstallOperationServices() {
  InstallFileListServices();
  // Both live to the end of the process, as the engine does.
  static OperationEngineHooks hooks;
  static ConflictManagerRegistration registration;
  SetEngineHooks(&hooks);
  SetConflictRegistration(&registration);
  RegisterScopeOperations();
  RegisterArchiveOperations();
  RegisterFolderOperations();
  RegisterUninstallOperations();
  RegisterSystemEntriesOperations();
}

}  // namespace Corvanta::Installer
