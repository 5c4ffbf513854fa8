// The install log's file is made empty by the pre-creation and moved over the old log by the
// commit, while the whole log is written only at the end of the run: a run that dies in between
// would leave an empty log and lose every earlier run's lines. So the log as it stands goes into
// that file first.
#include <string>

#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {

void WriteInstallLogBeforeCommit() {
  const std::string name = GetLogFileName();
  if (name.empty()) return;
  // Looked up, not queried: a query would record a log that the file list never registered.
  ConflictManager::ObjectType type = ConflictManager::ObjectType::None;
  const std::string made = ConflictManager::Get().GetObjectToPlace(name.c_str(), &type);
  // A folder there is no log.
  if (made.empty() || type != ConflictManager::ObjectType::File) return;
  // The commit flushes the data of what it places before it renames. A log that cannot be
  // written here is written whole after the commit, from the same lines.
  (void)GetInstallLog().WriteInstallLogInPlace(made);
}

}  // namespace Corvanta::Installer
