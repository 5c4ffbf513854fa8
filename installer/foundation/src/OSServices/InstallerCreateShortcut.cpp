// Shortcuts: symbolic links to the target's absolute path.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

// A relative target would resolve against the shortcut's folder, not against ours.
bool AbsoluteTarget(const std::string& target, std::string* out) {
  if (!target.empty() && target[0] == '/') {
    *out = target;
    return true;
  }
  char folder[4096];
  if (!::getcwd(folder, sizeof folder)) return false;
  *out = std::string(folder) + "/" + target;
  return true;
}

// The link under a fresh temporary name beside the shortcut, then renamed over it, so that an
// old shortcut (or the file the conflict manager made for it) goes only once the new one exists.
bool MakeLink(const std::string& target, const std::string& shortcut) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".temp_%08x", unsigned(Random32()));
    std::string temporary = shortcut + suffix;
    if (::symlink(target.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::rename(temporary.c_str(), shortcut.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
  }
  return false;
}

}  // namespace

InstallerStatus InstallerCreateShortcut(const char* target, const char* shortcut, const char*) {
  std::string t = PathToPosix(target ? target : ""), s = PathToPosix(shortcut ? shortcut : "");
  const char* targetName = String::GetFileName(t.c_str());
  struct stat info {};
  // Only a real folder stands in the way; a link to one is an old shortcut and is replaced.
  if (::lstat(s.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return InstallerStatus(InstallerStatus::kWarning,
                           FormatLocalizedString("{CouldntCreateShortcut%s} ", targetName) +
                               FormatLocalizedString("{Folder%sAlreadyExists}", s.c_str()),
                           InstallerStatus::NoAction);
  std::string absolute;
  if (t.empty() || s.empty() || !AbsoluteTarget(t, &absolute) || !MakeLink(absolute, s))
    return InstallerStatus(InstallerStatus::kWarning,
                           FormatLocalizedString("{CouldntCreateShortcut%s} (InstallerCreateShortcut)", targetName),
                           InstallerStatus::NoAction);
  return InstallerStatus(InstallerStatus::kMessage, FormatLocalizedString("{CreatedShortcut%s}", s.c_str()),
                         InstallerStatus::NoAction);
}

}  // namespace Corvanta::Installer
