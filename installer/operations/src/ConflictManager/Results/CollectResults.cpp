// The net plan of the record: every registered change counts, made or not, so the uninstall data
// can be written from it before the commit.
#include <cstdarg>
#include <cstdio>

#include "ConflictManager/Results/NetResult.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {

using State = ConflictManager::ObjectState;
using Type = ConflictManager::ObjectType;

namespace {

__attribute__((format(printf, 1, 2))) void ReportUnbalanced(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, stderr);
}

// The planned change of one record: each pass entry takes the path from its type before the pass
// to its type after it, whatever its flags say.
NetResult PlannedResult(const ConflictManager::Object& object) {
  NetResult net;
  for (const ConflictManager::PassEntry& entry : object.passes) {
    if (DeletesOldObject(entry.state)) {
      (ConflictManager::TypeBefore(entry.state) == Type::File ? net.files : net.folders) -= 1;
      net.target = Type::None;
    }
    if (ConflictManager::MakesObject(entry.state)) {
      Type after = ConflictManager::TypeAfter(entry.state);
      (after == Type::File ? net.files : net.folders) += 1;
      net.target = after;
    }
  }
  return net;
}

}  // namespace

bool DeletesOldObject(State state) {
  return ConflictManager::TypeBefore(state) != Type::None &&
         (ConflictManager::MakesObject(state) || ConflictManager::TypeAfter(state) == Type::None);
}

void FileNetResult(const std::string& key, const NetResult& net, const UninstallInfo* rule,
                   const ResultContainers& containers) {
  // Only reported: the key is filed all the same.
  if (net.files < -1 || net.files > 1) ReportUnbalanced("Unbalanced file count %d. path=%s\n", net.files, key.c_str());
  if (net.folders < -1 || net.folders > 1)
    ReportUnbalanced("Unbalanced folder count %d. path=%s\n", net.folders, key.c_str());
  int32_t sum = net.files + net.folders;
  if (sum < -1 || sum > 1)
    ReportUnbalanced("Unbalanced object count %d+%d. path=%s\n", net.files, net.folders, key.c_str());

  // emplace keeps the value of a key that is already there.
  if (net.files > 0) containers.installedFiles.emplace(key, rule);
  if (net.files < 0) containers.deletedFiles.insert(key);
  if (net.folders > 0) containers.installedFolders.emplace(key, rule);
  if (net.folders < 0) containers.deletedFolders.insert(key);
  if (net.files == 0 && net.folders == 0) {
    if (net.target == Type::File) containers.replacedFiles.emplace(key, rule);
    if (net.target == Type::Folder) containers.replacedFolders.emplace(key, rule);
  }
}

void ConflictManager::CollectResults(PathRuleMap& installedFiles, PathRuleMap& replacedFiles, PathSet& deletedFiles,
                                     PathRuleMap& installedFolders, PathRuleMap& replacedFolders,
                                     PathSet& deletedFolders) {
  ResultContainers containers{installedFiles, replacedFiles, deletedFiles, installedFolders, replacedFolders,
                              deletedFolders};
  Lock::ScopedLock lock(mutex_);
  for (const MapEntry& entry : objects_) {
    const Object& object = entry.second;
    if (object.passes.empty()) continue;
    NetResult net = PlannedResult(object);
    // A folder that an unfinished earlier run of the install made, registered again, is one this
    // install makes again, like a file that it replaces: the uninstall data that this install
    // writes lists it, and the earlier run's uninstall data that an update carries forward keeps
    // what that run listed.
    if (net.files == 0 && net.folders == 0 && net.target == Type::None && claimed_.count(entry.first) &&
        object.passes.back().state == State::ExistingFolder)
      net.target = Type::Folder;
    FileNetResult(entry.first, net, object.passes.back().uninstall, containers);
  }
}

}  // namespace Corvanta::Installer
