// The paths deleted when the installer quits.
#include <sys/stat.h>

#include <mutex>

#include "Corvanta/File.h"
#include "Corvanta/Installer/OSServices.h"
#include "Corvanta/Installer/Strings.h"

namespace Corvanta::Installer {
namespace {

// Filled by the start-up and the shutdown, read by the termination handler: possibly on
// different threads, so it has a lock.
struct DeleteList {
  std::mutex mutex;
  std::vector<std::string> paths;
};

DeleteList& GetList() {
  static DeleteList list;
  return list;
}

}  // namespace

InstallerStatus InstallerDeleteAtExit(const char* path) {
  DeleteList& list = GetList();
  std::lock_guard<std::mutex> hold(list.mutex);
  list.paths.push_back(path ? path : "");
  return InstallerStatus::OK;
}

std::vector<std::string> InstallerGetDeleteAtExitList() {
  DeleteList& list = GetList();
  std::lock_guard<std::mutex> hold(list.mutex);
  return list.paths;
}

void InstallerProcessDeleteAtExitList() {
  std::vector<std::string> paths;
  {
    DeleteList& list = GetList();
    std::lock_guard<std::mutex> hold(list.mutex);
    paths.swap(list.paths);
  }
  // Listed in either form; the checks below ask the file system itself.
  for (std::string& path : paths) path = PathToPosix(path);
  // Files first, so that the folders listed after them are empty when their turn comes. A link
  // counts as a file: it goes, whatever it points to stays.
  for (const std::string& path : paths) {
    struct stat info {};
    if (!path.empty() && ::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      (void)File::Delete(path.c_str());  // a path listed twice is gone the second time
  }
  for (const std::string& path : paths) {
    struct stat info {};
    if (!path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      (void)File::RemoveDirectory(path.c_str());  // only empty folders go
  }
}

}  // namespace Corvanta::Installer
