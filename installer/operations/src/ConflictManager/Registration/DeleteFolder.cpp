// Registering the deletion of an existing folder and everything in it.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

// Records that a pass deletes a folder, then has ResolveConflictsAgainstFolderContents mark what
// lies in it. The checks come first, so a refusal by one of them marks neither the folder nor its
// contents. A folder already deleted in the pass has its contents gone through again, a name with
// nothing at it gives a warning, and a file or a folder made in the same pass gives an error.
InstallerStatus ConflictManager::DeleteFolder(uint32_t pass, const char* path) {
  Lock::ScopedLock lock(mutex_);
  if (pass == 0) return ErrorResult("File operations must be wrapped inside a <pass> block. (ConflictManager::DeleteFolder)");
  const std::string folder = NormalizePath(path);
  InstallerStatus result = IsAbsolutePath(folder.c_str());
  if (result.level >= InstallerStatus::kError) return result;
  MapEntry& entry = FindOrCreateObject(pass, folder);
  // The walk starts at the parent, so a folder that is itself a symbolic link passes here and can
  // be deleted as a link.
  result = CheckLinksAbove(entry.first);
  if (result.level >= InstallerStatus::kError) return result;
  const std::string shown = PathToPosix(folder);
  if (entry.second.locked)
    return InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString("{File%sIsReadOnly} (ConflictManager::DeleteFolder)", shown.c_str()),
        InstallerStatus::Action{InstallerStatus::kActionFolderNotEmpty, {}});
  result = CheckCasePair(entry.first);
  if (result.level >= InstallerStatus::kError) return result;
  PassEntry& current = entry.second.passes[pass];
  switch (current.state) {
    case State::ExistingFolder:
      current.state = State::DeletedFolder;
      [[fallthrough]];
    case State::DeletedFolder:
      // The false suppresses the warning that AddFolder asks for about a folder already there,
      // since here the deletion is the request itself. Below a link nothing is marked.
      return ResolveConflictsAgainstFolderContents(pass, folder, ConflictResolution::kReplace, false);
    case State::Absent:
    case State::DeletedFile:
      return InstallerStatus::MakeWarning(FormatLocalizedString(
          "{RequiredFolder%sMissing} {ContactTechSupport} (ConflictManager::DeleteFolder/missing)", shown.c_str()));
    case State::NewFile:
    case State::ReplacedFile:
    case State::ExistingFile:
    case State::FileOverFolder:
      return ErrorResult(FormatLocalizedString("{ErrorDeletingFolder%s}", shown.c_str()) +
                         FormatLocalizedString(" {File%sAlreadyExists} (ConflictManager::DeleteFolder/file)",
                                               LastComponent(shown).c_str()));
    case State::FolderOverFile:
    case State::NewFolder:
      break;
  }
  return ErrorResult(FormatLocalizedString(
      "Folder \"%s\" is being created and deleted in the same pass. {ContactTechSupport} (ConflictManager::DeleteFolder)",
      shown.c_str()));
}

}  // namespace Corvanta::Installer
