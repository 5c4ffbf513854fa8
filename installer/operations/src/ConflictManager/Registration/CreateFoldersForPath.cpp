// Registering a folder and every missing ancestor as folders of the pass.
#include "ConflictManager/ConflictManagerInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

using namespace ConflictManagerInternal;
using State = ConflictManager::ObjectState;

InstallerStatus ConflictManager::CreateFoldersForPath(uint32_t pass, const std::string& folderPath,
                                                      const UninstallInfo* rule, MapEntry** folder) {
  Lock::ScopedLock lock(mutex_);
  if (!rule) rule = &UninstallInfo::kNormal;
  const size_t root = File::GetRootLength(folderPath.c_str());
  std::vector<std::string> chain{PathTrimTrailingSeparators(folderPath)};
  while (chain.back().size() > root) chain.push_back(PathTrimTrailingSeparators(PathToWindows(FolderPart(chain.back()))));

  const bool recursiveRule = rule->type == UninstallInfo::recursive || rule->type == UninstallInfo::force_recursive;
  for (size_t i = chain.size(); i-- > 0;) {
    MapEntry& entry = FindOrCreateObject(pass, chain[i]);
    if (i == 0 && folder) *folder = &entry;
    PassEntry& current = entry.second.passes[pass];
    const State state = current.state;
    if (state == State::ExistingFolder && links_.count(entry.first)) {
      const InstallerStatus link = CheckLinkOnTheWay(entry.first);
      if (link.level >= InstallerStatus::kError) return link;
    }
    // A folder that an unfinished earlier run of the install made is made again, as far as the
    // record goes, by the first registration that reaches it: it takes that one's rule.
    const bool adopted = state == State::ExistingFolder && IsAdoptedKey(entry.first) && claimed_.insert(entry.first).second;
    if (state == State::Absent || state == State::DeletedFile || state == State::DeletedFolder || adopted) {
      const InstallerStatus twins = CheckCasePair(entry.first);
      if (twins.level >= InstallerStatus::kError) return twins;
      // A recursive rule belongs to the folder itself; the folders above it keep the plain one.
      if (i == 0 || !recursiveRule) current.uninstall = rule;
    }
    switch (state) {
      case State::Absent:
        current.state = State::NewFolder;
        AssignTemporaryName(entry, ".temp");
        break;
      case State::DeletedFile:
        current.state = State::FolderOverFile;
        AssignTemporaryName(entry, ".temp");
        break;
      case State::DeletedFolder:
        current.state = State::ExistingFolder;  // the deletion is withdrawn
        break;
      case State::FolderOverFile:
      case State::NewFolder:
      case State::ExistingFolder:
        break;
      case State::NewFile:
      case State::ReplacedFile:
      case State::FileOverFolder:
        return ErrorResult(FormatLocalizedString(
            "{CouldntCreateFolder%s} {ContactTechSupport} (ConflictManager::CreateFoldersForPath/overlapping)",
            PathToPosix(chain[i]).c_str()));
      case State::ExistingFile:
        return ErrorResult(
            FormatLocalizedString("{CouldntCreateFolder%s} ", PathToPosix(chain[i]).c_str()) +
            FormatLocalizedString("{File%sAlreadyExists} (ConflictManager::CreateFoldersForPath)",
                                  LastComponent(chain[i]).c_str()));
    }
  }
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
