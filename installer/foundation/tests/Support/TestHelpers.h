// Helpers of the foundation's tests: the unprivileged user of permission tests, a folder's names
// and modes.
#pragma once
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "Corvanta/Test/RunAsNobody.h"

namespace Corvanta::Installer::TestHelpers {

using Corvanta::Test::RunAsNobody;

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
