// Helpers of the file-system tests.
#pragma once
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"

namespace Corvanta::FileTest {

// Runs body in a forked child as the user "nobody"; its answer is the child's exit code.
// -1 when the test cannot drop privileges (not root, or no such user): the caller skips.
inline int RunAsNobody(const std::function<int()>& body) {
  if (::geteuid() != 0) return -1;
  struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return -1;
  uid_t uid = nobody->pw_uid;
  gid_t gid = nobody->pw_gid;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

inline int OpenDescriptorCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// The table pointers of the process stack, from the top.
inline std::vector<const File::LayerTable*> StackTables() {
  std::vector<const File::LayerTable*> tables;
  File::Layer* top = nullptr;
  File::AcquireStack(&top);
  for (File::Layer* node = top; node; node = node->next) tables.push_back(node->table);
  File::ReleaseLayer(top);
  return tables;
}

// The newest error record's text on this thread, or "".
inline std::string NewestRecordText() {
  const Error::Record* record = Error::GetRecords();
  return record && record->text ? record->text : "";
}

// Sets the process's creation mask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : saved(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved); }

 private:
  mode_t saved;
};

}  // namespace Corvanta::FileTest
