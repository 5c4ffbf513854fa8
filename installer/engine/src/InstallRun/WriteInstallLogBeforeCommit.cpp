// The install log's file is made empty by the pre-creation and moved over the old log by the
// commit, while the whole log is written only at the end of the run: a run that dies in between
// would leave an empty log and lose every earlier run's lines. So the log as it stands goes into
// that file first.
#include <string>

#include "Corvanta/Installer/ConflictManager.h"
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/InstallRun.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Installer {

void WriteInstallLogBeforeCommit() {
  const std::string name = GetLogFileName();
  if (name.empty()) return;
  ConflictManager& manager = ConflictManager::Get();
  std::string made;
  {
    // Looked up, not queried: a query would record a log that the file list never registered.
    Lock::ScopedLock lock(manager.GetLock());
    const ConflictManager::ObjectMap& objects = manager.GetObjects();
    const auto found = objects.find(PathTrimTrailingSeparators(PathToWindows(name)));
    if (found == objects.end()) return;
    const ConflictManager::Object& object = found->second;
    // The commit places what the last pass that made an object made; a folder there is no log.
    for (size_t pass = object.passes.size(); pass-- > 1;) {
      const ConflictManager::PassEntry& entry = object.passes[pass];
      if (!entry.created) continue;
      if (ConflictManager::TypeAfter(entry.state) == ConflictManager::ObjectType::File)
        made = manager.BuildPathAtPass(uint32_t(pass), object);
      break;
    }
  }
  if (made.empty()) return;
  // The commit flushes the data of what it places before it renames. A log that cannot be
  // written here is written whole after the commit, from the same lines.
  (void)GetInstallLog().WriteInstallLogInPlace(made);
}

}  // namespace Corvanta::Installer
