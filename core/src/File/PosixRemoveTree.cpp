// Removing a folder together with everything below it (a remove-directory request with
// kRemoveContents). The walk works relative to open folder descriptors and never follows a link:
// a name read from disk is used exactly as it stands ("..\x" is a name, not a way up), a folder
// swapped for a link during the walk is removed as that link, and no path is built, so a tree of
// any depth goes and nothing outside it is touched.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/Test/FileTesting.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
// Folders of one walk held open at once; a deeper tree reopens the folders above through "..".
constexpr size_t kOpenLevels = 64;
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kReadBytes = 64 * 1024;

std::atomic<Testing::TreeEntryHook> entryHook{nullptr};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct Level {
  int fd = -1;          // -1 while it is out of the window of open folders
  dev_t device = 0;     // identity, to check a folder reopened through ".."
  ino_t inode = 0;
  std::string entries;  // for each entry read: its d_type byte, its name, '\0'
  size_t next = 0;      // the next entry to remove
  std::string name;     // its name in the folder above; empty for the top folder
  bool complete = true;  // everything below it went, so it can go too
};

class TreeRemover {
 public:
  TreeRemover(const char* root, bool clearReadOnly) : root_(root), clearReadOnly_(clearReadOnly) {}
  TreeRemover(const TreeRemover&) = delete;
  TreeRemover& operator=(const TreeRemover&) = delete;
  ~TreeRemover() {
    for (size_t i = 0; i < depth_; ++i)
      if (levels_[i].fd >= 0) ::close(levels_[i].fd);
  }

  // Removes everything below the open folder `fd` (taken over); true when all of it went.
  bool RemoveContents(int fd);

 private:
  bool Enter(int fd, const char* name);
  bool ReadEntries(Level& level);
  void RemoveEntry(Level& level, unsigned char type, const char* name, bool retried = false);
  void RemoveNonFolder(Level& level, unsigned char type, const char* name, bool retried);
  bool Leave();
  void GiveOwnerWrite(int fd, const struct stat& st);
  void Failed(int e, const char* name);
  std::string PathOf(const char* name) const;

  const char* root_;
  bool clearReadOnly_;
  // levels_[0 .. depth_-1] is the way down to the current folder. A deque, so that growing it
  // leaves the entry names of the levels above in place.
  std::deque<Level> levels_;
  size_t depth_ = 0;
  std::vector<char> readBuffer_;
  uint32_t failures_ = 0;
  uint32_t firstCode_ = 0;
  int firstErrno_ = 0;
};

std::string TreeRemover::PathOf(const char* name) const {
  std::string path(root_);
  for (size_t i = 1; i < depth_; ++i) (path += '/') += levels_[i].name;
  if (name) (path += '/') += name;
  return path;
}

// The first failure is reported with its path; the walk goes on so that as much as possible goes.
void TreeRemover::Failed(int e, const char* name) {
  if (depth_) levels_[depth_ - 1].complete = false;
  if (failures_++ == 0) {
    std::string path = PathOf(name);
    const char* shown = path.size() > 1500 ? path.c_str() + path.size() - 1500 : path.c_str();
    Error::FailErrno(e, Error::kCategoryFile, "Posix RemoveDirectory (%d) - %s%s", e,
                     shown == path.c_str() ? "" : "...", shown);
    firstCode_ = Error::GetLastError();
    firstErrno_ = e;
  }
}

// Clearing read-only gives the owner write permission on the folder or file itself, never on
// what a link points to; on this system a folder's write permission decides whether its
// entries can go.
void TreeRemover::GiveOwnerWrite(int fd, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) (void)::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);  // a failure shows in the deletions
}

bool TreeRemover::ReadEntries(Level& level) {
  level.entries.clear();
  level.next = 0;
  if (readBuffer_.empty()) readBuffer_.resize(kReadBytes);
  for (;;) {
    ssize_t got = ::getdents64(level.fd, readBuffer_.data(), readBuffer_.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(readBuffer_.data() + at);
      at += entry->d_reclen;
      if (IsDotOrDotDot(entry->d_name)) continue;
      level.entries += char(entry->d_type);
      level.entries.append(entry->d_name, std::strlen(entry->d_name) + 1);
    }
  }
}

// Makes the open folder `fd` the current level; `name` is its name in the current folder.
bool TreeRemover::Enter(int fd, const char* name) {
  if (levels_.size() <= depth_) levels_.emplace_back();
  Level& level = levels_[depth_++];
  level.fd = fd;
  level.name.assign(name ? name : "");
  level.complete = true;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    level.entries.clear();
    level.next = 0;
    Failed(errno, nullptr);
    return false;
  }
  level.device = st.st_dev;
  level.inode = st.st_ino;
  if (clearReadOnly_) GiveOwnerWrite(fd, st);
  if (!ReadEntries(level)) {
    int e = errno;
    level.entries.clear();
    Failed(e, nullptr);
    return false;
  }
  // Out of the window: the folder is reopened from below when the walk comes back up.
  if (depth_ > kOpenLevels) {
    Level& far = levels_[depth_ - 1 - kOpenLevels];
    if (far.fd >= 0) {
      ::close(far.fd);
      far.fd = -1;
    }
  }
  return true;
}

void TreeRemover::RemoveNonFolder(Level& level, unsigned char type, const char* name, bool retried) {
  if (clearReadOnly_ && type != DT_LNK) {
    struct stat st;
    // AT_SYMLINK_NOFOLLOW: an entry swapped for a link meanwhile keeps its target's mode.
    if (::fstatat(level.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
      (void)::fchmodat(level.fd, name, (st.st_mode & 07777) | S_IWUSR, AT_SYMLINK_NOFOLLOW);
  }
  if (::unlinkat(level.fd, name, 0) == 0 || errno == ENOENT) return;
  if (errno != EISDIR || retried) return Failed(errno, name);
  // It became a folder after it was read: walk it like any other.
  RemoveEntry(level, DT_DIR, name, true);
}

void TreeRemover::RemoveEntry(Level& level, unsigned char type, const char* name, bool retried) {
  if (!retried)
    if (Testing::TreeEntryHook hook = entryHook.load(std::memory_order_relaxed)) hook(name);
  if (type == DT_UNKNOWN) {
    struct stat st;
    if (::fstatat(level.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) Failed(errno, name);
      return;
    }
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
  }
  if (type != DT_DIR) return RemoveNonFolder(level, type, name, retried);
  int fd;
  do fd = ::openat(level.fd, name, kFolderFlags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // No longer a folder (a link or a file put in its place): it goes as what it is now.
    if ((errno == ENOTDIR || errno == ELOOP) && !retried)
      return RemoveNonFolder(level, errno == ELOOP ? DT_LNK : DT_UNKNOWN, name, true);
    if (errno != ENOENT) Failed(errno, name);
    return;
  }
  Enter(fd, name);
}

// Finishes the current folder: back to the one above, then removes it there. False when the
// folder above cannot be reached again, which ends the walk.
bool TreeRemover::Leave() {
  Level& level = levels_[depth_ - 1];
  Level& parent = levels_[depth_ - 2];
  if (parent.fd < 0) {
    int fd = ::openat(level.fd, "..", kFolderFlags);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != parent.device || st.st_ino != parent.inode) {
      // The folder was moved out of the tree meanwhile: whatever ".." is now is not ours.
      int e = fd < 0 ? errno : ESTALE;
      if (fd >= 0) ::close(fd);
      Failed(e, nullptr);
      return false;
    }
    parent.fd = fd;
  }
  ::close(level.fd);
  level.fd = -1;
  bool complete = level.complete;
  --depth_;
  if (!complete) {
    parent.complete = false;
  } else if (::unlinkat(parent.fd, level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    Failed(errno, level.name.c_str());
  }
  return true;
}

bool TreeRemover::RemoveContents(int fd) {
  if (!Enter(fd, nullptr)) return false;
  while (depth_ > 0) {
    Level& level = levels_[depth_ - 1];
    if (level.next < level.entries.size()) {
      unsigned char type = static_cast<unsigned char>(level.entries[level.next]);
      const char* name = level.entries.c_str() + level.next + 1;
      level.next += 2 + std::strlen(name);
      RemoveEntry(level, type, name);
      continue;
    }
    if (depth_ == 1 || !Leave()) break;
  }
  if (failures_ > 1)
    Error::Fail(firstCode_, Error::kCategoryFile, "Posix RemoveDirectory - %u entries could not be deleted - %s",
                unsigned(failures_), root_);
  if (failures_) {
    Error::SetSystemError(firstErrno_);
    Error::SetLastError(firstCode_);
  }
  return failures_ == 0;
}
}  // namespace


bool RemoveTree(const char* path, uint32_t mode) {
  // Without trailing separators, so that a root given as a link is seen as the link.
  std::string root(path);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  int fd;
  do fd = ::open(root.c_str(), kFolderFlags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int e = errno;
    struct stat st;
    if ((e == ELOOP || e == ENOTDIR) && ::lstat(root.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // A link is not a folder of this tree: the link itself goes, what it points to stays.
      if (mode & kRemoveKeepFolder)
        return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix RemoveDirectory - Not a folder - %s",
                           root.c_str());
      if (::unlink(root.c_str()) == 0) return true;
      e = errno;
    }
    return Error::FailErrno(e, Error::kCategoryFile, "Posix RemoveDirectory (%d) - %s", e, root.c_str());
  }
  TreeRemover remover(root.c_str(), mode & kRemoveClearReadOnly);
  if (!remover.RemoveContents(fd)) return false;
  if (mode & kRemoveKeepFolder) return true;
  if (::rmdir(root.c_str()) != 0) {
    int e = errno;
    return Error::FailErrno(e, Error::kCategoryFile, "Posix RemoveDirectory (%d) - %s", e, root.c_str());
  }
  return true;
}

}  // namespace Corvanta::File::Posix

namespace Corvanta::File::Testing {
void SetTreeEntryHook(TreeEntryHook hook) { Posix::entryHook.store(hook); }
}  // namespace Corvanta::File::Testing
