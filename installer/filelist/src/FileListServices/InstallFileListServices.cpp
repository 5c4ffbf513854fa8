#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileListServices.h"
#include "Corvanta/Installer/State/InstallProgress.h"

namespace Corvanta::Installer {

void FileListEngineHooks::ClearOneTimeConditions() { TheConditions.ClearOneTimeConditions(); }

namespace {
void SetOneTimeCondition(const char* name, bool value) { TheConditions.SetOneTimeCondition(name, value); }
}  // namespace

void InstallFileListServices() {
  static FileListEngineHooks hooks;  // lives to the end of the process, as the engine does
  SetEngineHooks(&hooks);
  SetOneTimeConditionSetter(SetOneTimeCondition);
}

}  // namespace Corvanta::Installer
