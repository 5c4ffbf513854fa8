// Flushing what the commit depends on: the data of the new files before they take their final
// names, and the folders whose entries the renames and deletions changed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "ConflictManager/Commit/CommitInternal.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer::Commit {
namespace {

// A file is never opened through a link: only the file itself is flushed. A folder is: a folder
// given by a link to it (the user's desktop, a folder above the install) is where the renames
// happened, and flushing it changes nothing.
int OpenForSync(const std::string& posix, int flags) {
  if (!(flags & O_DIRECTORY)) flags |= O_NOFOLLOW;
  int fd;
  do fd = ::open(posix.c_str(), flags | O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// fdatasync of one file, fsync of one folder (a new folder's entries are the objects made in it
// under their final names, which its one rename puts in place); a link holds nothing to flush.
bool SyncFileData(const std::string& posix) {
  struct stat st;
  if (::lstat(posix.c_str(), &st) != 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "ConflictManager - cannot flush %s", posix.c_str());
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
  int fd = OpenForSync(posix, S_ISDIR(st.st_mode) ? O_DIRECTORY : 0);
  if (fd < 0) return Error::FailErrno(errno, Error::kCategoryFile, "ConflictManager - cannot flush %s", posix.c_str());
  int result = S_ISDIR(st.st_mode) ? ::fsync(fd) : ::fdatasync(fd);
  int e = errno;
  ::close(fd);
  if (result != 0) return Error::FailErrno(e, Error::kCategoryFile, "ConflictManager - cannot flush %s", posix.c_str());
  return true;
}

}  // namespace

uint32_t TypeNoFollow(const std::string& path) {
  struct stat st;
  if (path.empty() || ::lstat(PathToPosix(path).c_str(), &st) != 0) return File::kTypeNone;
  return S_ISDIR(st.st_mode) ? File::kTypeDirectory : File::kTypeFile;
}

bool GetIdentity(const std::string& path, uint64_t* device, uint64_t* inode) {
  struct stat st;
  *device = *inode = 0;
  if (path.empty() || ::lstat(PathToPosix(path).c_str(), &st) != 0) return false;
  *device = uint64_t(st.st_dev);
  *inode = uint64_t(st.st_ino);
  return true;
}

bool Holds(const std::string& path, uint64_t device, uint64_t inode) {
  uint64_t d, i;
  return inode != 0 && GetIdentity(path, &d, &i) && d == device && i == inode;
}

bool IsEmptyFolder(const std::string& path) {
  if (TypeNoFollow(path) != File::kTypeDirectory) return false;
  DIR* folder = ::opendir(PathToPosix(path).c_str());
  if (!folder) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(folder);
  return empty;
}

std::string ParentOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool FlushData(const std::vector<std::string>& files) {
  // The files by volume, each volume with a folder to name it to syncfs.
  std::map<dev_t, std::vector<std::string>> volumes;
  for (const std::string& file : files) {
    std::string posix = PathToPosix(file);
    struct stat st;
    // An object that is not there has no data to flush; its move will fail on its own.
    if (::lstat(posix.c_str(), &st) == 0) volumes[st.st_dev].push_back(posix);
  }
  bool ok = true;
  for (const auto& [device, paths] : volumes) {
    std::string folder = ParentOf(paths.front());
    int fd = OpenForSync(folder.empty() ? "/" : folder, O_DIRECTORY);
    if (fd >= 0) {
      int result = ::syncfs(fd);
      ::close(fd);
      if (result == 0) continue;
    }
    for (const std::string& path : paths) ok = SyncFileData(path) && ok;
  }
  return ok;
}

std::vector<std::string> ChangedFolders(const std::vector<std::pair<std::string, std::string>>& moves) {
  std::vector<std::pair<std::string, std::string>> posix;
  for (const auto& [from, to] : moves) posix.emplace_back(PathToPosix(from), PathToPosix(to));
  // Each source, with the indices of the moves made from it in order: a folder follows the later
  // moves of itself or of a folder above it, which are found by looking up the folder and each of
  // its prefixes that end before a '/' (a commit of many files would otherwise compare every move
  // with every later one).
  std::unordered_map<std::string_view, std::vector<size_t>> bySource;
  for (size_t j = 0; j < posix.size(); ++j) bySource[posix[j].first].push_back(j);
  auto nextMove = [&](const std::string& folder, size_t after, size_t* found, size_t* length) {
    bool any = false;
    auto consider = [&](std::string_view prefix) {
      auto entry = bySource.find(prefix);
      if (entry == bySource.end()) return;
      auto later = std::upper_bound(entry->second.begin(), entry->second.end(), after);
      if (later == entry->second.end() || (any && *later >= *found)) return;
      any = true;
      *found = *later;
      *length = prefix.size();
    };
    consider(folder);
    for (size_t at = folder.find('/'); at != std::string::npos; at = folder.find('/', at + 1))
      consider(std::string_view(folder).substr(0, at));
    return any;
  };
  std::vector<std::string> folders;
  for (size_t i = 0; i < posix.size(); ++i) {
    for (std::string folder : {ParentOf(posix[i].first), ParentOf(posix[i].second)}) {
      size_t j = i, length = 0;
      while (nextMove(folder, j, &j, &length)) folder = posix[j].second + folder.substr(length);
      folders.push_back(folder);
    }
  }
  return folders;
}

bool FlushFolders(const std::vector<std::string>& folders) {
  std::set<std::string> done;
  bool ok = true;
  for (const std::string& folder : folders) {
    std::string posix = PathToPosix(folder.empty() ? std::string("/") : folder);
    if (!done.insert(posix).second) continue;
    int fd = OpenForSync(posix, O_DIRECTORY);
    if (fd < 0) {
      ok = Error::FailErrno(errno, Error::kCategoryFile, "ConflictManager - cannot flush folder %s", posix.c_str()) && ok;
      continue;
    }
    int result = ::fsync(fd);
    int e = errno;
    ::close(fd);
    if (result != 0)
      ok = Error::FailErrno(e, Error::kCategoryFile, "ConflictManager - cannot flush folder %s", posix.c_str()) && ok;
  }
  return ok;
}

}  // namespace Corvanta::Installer::Commit
