// The user's folders of the platform mapping and the shared user-data folder.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

bool HomeFolder(std::string* out, bool* overridden) {
  *overridden = false;
  if (const char* home = Env("CORVANTA_HOME")) {
    *overridden = true;
    *out = home;
    return true;
  }
  if (const char* home = Env("HOME")) {
    *out = home;
    return true;
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return Error::Fail(Error::kFileNotFound, Error::kCategoryFile, "the home folder of user %u is unknown", unsigned(getuid()));
  *out = found->pw_dir;
  return true;
}

void StripTrailingSlashes(std::string* path) {
  while (path->size() > 1 && path->back() == '/') path->pop_back();
}

// An XDG variable counts only when it is absolute; CORVANTA_HOME hides them all.
std::string XdgFolder(const char* variable, const std::string& home, bool overridden, const char* fallback) {
  if (!overridden)
    if (const char* value = Env(variable); value && value[0] == '/') return value;
  return home + "/" + fallback;
}

// XDG_DESKTOP_DIR="$HOME/Desktop" in user-dirs.dirs.
bool DesktopFromUserDirs(const std::string& configFolder, const std::string& home, std::string* out) {
  std::string text;
  if (!Internal::ReadWholeFile((configFolder + "/user-dirs.dirs").c_str(), &text, 1u << 20)) return false;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(position, end - position);
    position = end + 1;
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 16, "XDG_DESKTOP_DIR=") != 0) continue;
    std::string value = line.substr(start + 16);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (value.empty() || value[0] != '/') return false;
    *out = value;
    return true;
  }
  return false;
}

// Creates the folder and its missing parents with the given mode (under the umask). With exact,
// a folder this call creates gets exactly that mode, whatever the umask took away.
bool MakeFolders(const std::string& path, mode_t mode, bool exact = false) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "%s exists and is not a folder", path.c_str());
  }
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), 0777)) return false;
  if (mkdir(path.c_str(), mode) == 0) {
    if (exact && chmod(path.c_str(), mode) != 0)
      return Error::FailErrno(errno, Error::kCategoryFile, "cannot set the mode of %s: %s", path.c_str(), std::strerror(errno));
  } else if (errno != EEXIST) {
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot create the folder %s: %s", path.c_str(), std::strerror(errno));
  }
  return true;
}

bool SharedUserDataFolder(std::string* out) {
  std::string folder = Env("CORVANTA_SHARED_DIR") ? Env("CORVANTA_SHARED_DIR") : "/var/lib/corvanta";
  StripTrailingSlashes(&folder);
  // Readable for everyone, writable only for its owner, also under a strict umask.
  if (!MakeFolders(folder, 0755, true)) return false;
  *out = folder;
  return true;
}

// The per-user temporary folder must be a real folder of ours that nobody else can reach, or
// another user could plant or read its files.
bool TemporaryFolder(std::string* out) {
  std::string folder = Internal::TemporaryFolderPathOf(uint32_t(geteuid()));
  if (mkdir(folder.c_str(), 0700) == 0) {
    chmod(folder.c_str(), 0700);  // the umask may have taken owner bits
  } else if (errno != EEXIST) {
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot create the folder %s: %s", folder.c_str(), std::strerror(errno));
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0)
    return Error::FailErrno(errno, Error::kCategoryFile, "cannot examine %s: %s", folder.c_str(), std::strerror(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 07777) != 0700)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "%s is not a private folder of this user (a folder owned by us with mode 0700)", folder.c_str());
  *out = folder;
  return true;
}

// Names that only this user may take (the single-instance guard) live where nobody else can
// create files: the session's runtime folder, which the system makes 0700 for the user.
bool RuntimeFolder(bool overridden, std::string* out) {
  if (!overridden)
    if (const char* value = Env("XDG_RUNTIME_DIR"); value && value[0] == '/') {
      struct stat info {};
      if (lstat(value, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
          (info.st_mode & 077) == 0) {
        *out = value;
        StripTrailingSlashes(out);
        return true;
      }
    }
  return TemporaryFolder(out);
}
}  // namespace

std::string Internal::TemporaryFolderPathOf(uint32_t userId) {
  std::string base = Env("TMPDIR") ? Env("TMPDIR") : "/var/tmp";
  StripTrailingSlashes(&base);
  return base + "/corvanta-" + std::to_string(userId);
}

bool GetUserFolder(Folder folder, std::string* out) {
  if (!out) return false;
  if (folder == Folder::kTemporary) return TemporaryFolder(out);
  if (folder == Folder::kSharedUserData) return SharedUserDataFolder(out);
  std::string home;
  bool overridden = false;
  if (!HomeFolder(&home, &overridden)) return false;
  if (folder == Folder::kRuntime) return RuntimeFolder(overridden, out);
  StripTrailingSlashes(&home);
  std::string config = XdgFolder("XDG_CONFIG_HOME", home, overridden, ".config");
  std::string result;
  switch (folder) {
    case Folder::kPreferences:
      result = config;
      break;
    case Folder::kApplicationSupport:
      result = XdgFolder("XDG_DATA_HOME", home, overridden, ".local/share");
      break;
    case Folder::kDesktop:
      if (!DesktopFromUserDirs(config, home, &result)) result = home + "/Desktop";
      break;
    case Folder::kHome:
      result = home;
      break;
    case Folder::kState:
      result = XdgFolder("XDG_STATE_HOME", home, overridden, ".local/state");
      break;
    default:
      return false;
  }
  StripTrailingSlashes(&result);
  *out = result;
  return true;
}

bool GetFolderPath(char* buffer, int32_t capacity) {
  if (!buffer || capacity < 1024) return false;
  std::string folder;
  if (!SharedUserDataFolder(&folder)) return false;
  if (folder.size() >= size_t(capacity))
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "GetFolderPath - the path %s does not fit into %d bytes", folder.c_str(), int(capacity));
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return true;
}

}  // namespace Corvanta::System
