// Registering the deletion of an existing file.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

// Records that a pass deletes an existing file. The form, link, lock and letter-case checks come
// before the state is touched, so a refusal by one of them leaves the planned state as it was. The
// state at the pass then decides: an existing file becomes deleted, a repeated deletion is
// accepted, a name with nothing at it gives a warning, and a file the pass writes or a folder at
// the name gives an error.
InstallerStatus ConflictManager::DeleteFile(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  if (pass == 0) return ErrorResult("File operations must be wrapped inside a <pass> block. (ConflictManager::DeleteFile)");
  const std::string file = PathToWindows(path ? path : "");  // trailing separators stay
  InstallerStatus result = IsAbsolutePath(file.c_str());
  if (result.level >= InstallerStatus::kError) return result;
  MapEntry& entry = FindOrCreateObject(pass, file);
  result = CheckLinksAbove(entry.first);
  if (result.level >= InstallerStatus::kError) return result;
  const std::string shown = PathToPosix(file);
  if (entry.second.locked)
    return ErrorResult(FormatLocalizedString("{File%sIsReadOnly} (ConflictManager::DeleteFile)", shown.c_str()));
  result = CheckCasePair(entry.first);
  if (result.level >= InstallerStatus::kError) return result;
  PassEntry& current = entry.second.passes[pass];
  switch (current.state) {
    // Order within a pass matters: a later AddFile finds DeletedFile and makes it ReplacedFile,
    // while a deletion registered after AddFile ends in the same-pass error below.
    case State::ExistingFile:
      current.state = State::DeletedFile;
      return InstallerStatus::OK;
    case State::DeletedFile:
      return InstallerStatus::OK;
    case State::Absent:
    case State::DeletedFolder:
      return InstallerStatus::MakeWarning(
          FormatLocalizedString("{RequiredFile%sMissing} (ConflictManager::DeleteFile/missing)", shown.c_str()));
    case State::NewFile:
    case State::ReplacedFile:
    case State::FileOverFolder:
      return ErrorResult(FormatLocalizedString(
          "File \"%s\" is being created and deleted in the same pass. {ContactTechSupport} (ConflictManager::DeleteFile)",
          shown.c_str()));
    case State::FolderOverFile:
    case State::NewFolder:
    case State::ExistingFolder:
      break;
  }
  return ErrorResult(FormatLocalizedString("{RequiredFile%sMissing} (ConflictManager::DeleteFile/folder)", shown.c_str()));
}

}  // namespace Corvanta::Installer
