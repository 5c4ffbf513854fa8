// The paths deleted when the installer quits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"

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

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Deletes the listed path's last component when it is a folder (folders) or anything else (not
// folders), reaching it one folder at a time without entering a link: a folder on the way that was
// swapped for a link since it was listed stops the deletion, so it never lands outside the tree
// that was listed. Listed paths are real paths, in either form; "." and ".." are never followed.
bool DeleteListedPath(const std::string& listed, bool folders) {
  std::vector<std::string> components;
  if (SplitPathComponents(PathToPosix(listed), &components) == 0) return false;
  const bool absolute = listed[0] == '/' || listed[0] == '\\';
  Descriptor parent;
  parent.fd = ::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; parent.fd >= 0 && i + 1 < components.size(); ++i) {
    if (components[i] == "." || components[i] == "..") return false;
    Descriptor next;
    next.fd = ::openat(parent.fd, components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::swap(parent.fd, next.fd);
  }
  const std::string& leaf = components.back();
  if (parent.fd < 0 || leaf == "." || leaf == "..") return false;
  struct stat info {};
  if (::fstatat(parent.fd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone already
  if (S_ISDIR(info.st_mode) != folders) return false;
  // Only empty folders go.
  return ::unlinkat(parent.fd, leaf.c_str(), folders ? AT_REMOVEDIR : 0) == 0;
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
  // Files first, so that the folders are empty when their turn comes. A link counts as a file: it
  // goes, whatever it points to stays.
  for (const std::string& path : paths) (void)DeleteListedPath(path, false);
  // Then the folders, deepest first: a parent listed before its child is empty by its turn.
  std::vector<std::pair<size_t, const std::string*>> folders;
  folders.reserve(paths.size());
  std::vector<std::string> components;
  for (const std::string& path : paths) {
    components.clear();
    folders.emplace_back(static_cast<size_t>(SplitPathComponents(PathToPosix(path), &components)), &path);
  }
  std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& folder : folders) (void)DeleteListedPath(*folder.second, true);
}

}  // namespace Corvanta::Installer
