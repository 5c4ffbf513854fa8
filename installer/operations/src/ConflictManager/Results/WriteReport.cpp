// The install report: one line per path in the install log, counted from what the commit did, so
// that an object the commit could not move into place, or an old object it could not delete, is
// not reported as installed or deleted.
#include "ConflictManager/Results/NetResult.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

using Type = ConflictManager::ObjectType;

namespace {

int32_t Count(Type type, Type of) { return type == of ? 1 : 0; }

// Only two objects ever stand at a record's final path: the one the install found there, and the
// newest object the install made, once the commit has moved it in. The first is gone when the pass
// that replaces or deletes it has `removed` set. The second is in place when the record's path at
// its pass is the key: the commit gives what it moved its final name in the record, and an
// object it did not move, or one inside a new folder it did not move, keeps a temporary name.
NetResult CommittedResult(ConflictManager& manager, const std::string& key, const ConflictManager::Object& object) {
  const std::vector<ConflictManager::PassEntry>& passes = object.passes;
  Type start = ConflictManager::TypeAfter(passes[0].state);
  bool startGone = false;
  for (size_t pass = 1; start != Type::None && pass < passes.size(); ++pass) {
    if (DeletesOldObject(passes[pass].state)) {
      startGone = passes[pass].removed;
      break;
    }
  }

  size_t made = 0;  // the newest pass whose object was made; 0 when none was
  for (size_t pass = passes.size() - 1; pass > 0 && made == 0; --pass)
    if (passes[pass].created) made = pass;
  const bool movedIn =
      made > 0 && String::EqualNoCase(manager.BuildPathAtPass(static_cast<uint32_t>(made), object).c_str(), key.c_str());

  NetResult net;
  Type end = startGone ? Type::None : start;
  if (movedIn) {
    end = ConflictManager::TypeAfter(passes[made].state);
    // A later pass may delete it again; later passes made nothing that was kept.
    for (size_t pass = made + 1; pass < passes.size(); ++pass) {
      if (DeletesOldObject(passes[pass].state)) {
        if (passes[pass].removed) end = Type::None;
        break;
      }
    }
    net.target = end;
  }
  // An old object that was moved aside and then could not be deleted is neither at the path nor
  // deleted: it counts as neither.
  const bool startCounts = startGone || !movedIn;
  net.files = Count(end, Type::File) - (startCounts ? Count(start, Type::File) : 0);
  net.folders = Count(end, Type::Folder) - (startCounts ? Count(start, Type::Folder) : 0);
  return net;
}

}  // namespace

void ConflictManager::WriteReport() {
  PathRuleMap installedFiles, replacedFiles, installedFolders, replacedFolders;
  PathSet deletedFiles, deletedFolders;
  {
    ResultContainers containers{installedFiles, replacedFiles, deletedFiles, installedFolders, replacedFolders,
                                deletedFolders};
    Lock::ScopedLock lock(mutex_);
    for (const MapEntry& entry : objects_) {
      const Object& object = entry.second;
      if (object.passes.empty()) continue;
      FileNetResult(entry.first, CommittedResult(*this, entry.first, object), object.passes.back().uninstall,
                    containers);
    }
  }

  InstallLog& log = GetInstallLog();
  auto report = [&log](const char* format, const std::string& path) {
    log.AppendLogLine(FormatLocalizedString(format, PathToPosix(path).c_str()));
  };
  for (const auto& [path, rule] : installedFolders) report("{InstalledFolder%s}", path);
  for (const auto& [path, rule] : replacedFolders) report("{InstalledFolder%s}", path);
  for (const auto& [path, rule] : installedFiles) report("{InstalledFile%s}", path);
  for (const auto& [path, rule] : replacedFiles) report("{InstalledFile%s}", path);
  for (const std::string& path : deletedFiles) report("{DeletedFile%s}", path);
  for (const std::string& path : deletedFolders) report("{DeletedFolder%s}", path);
}

}  // namespace Corvanta::Installer
