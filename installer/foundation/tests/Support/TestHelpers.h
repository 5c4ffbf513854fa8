// Helpers of the foundation's tests: running a check as an unprivileged user, and listing a folder.
#pragma once
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

namespace Corvanta::Installer::TestHelpers {

// Runs body in a forked child as the user "nobody", with the creation mask given (-1 keeps it);
// the child's exit code is the answer. -1 when this process cannot drop its privileges (not
// root, or no such user): the caller skips.
inline int RunAsNobody(const std::function<int()>& body, int umaskValue = -1) {
  if (::geteuid() != 0) return -1;
  struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return -1;
  uid_t uid = nobody->pw_uid;
  gid_t gid = nobody->pw_gid;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    if (umaskValue >= 0) ::umask(mode_t(umaskValue));
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

inline uid_t NobodyUid() {
  struct passwd* nobody = ::getpwnam("nobody");
  return nobody ? nobody->pw_uid : uid_t(-1);
}

// The names in a folder, without "." and "..".
inline std::set<std::string> EntriesOf(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* directory = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(directory))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
    ::closedir(directory);
  }
  return names;
}

inline int ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace Corvanta::Installer::TestHelpers
