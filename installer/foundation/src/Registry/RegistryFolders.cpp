// The folders of the preference files: the user's preferences folder and the shared folder, and
// the three roots that live in them.
#include <dirent.h>
#include <sys/stat.h>

#include <mutex>

#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"
#include "Corvanta/Installer/Foundation/Trust.h"
#include "Corvanta/System.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {
namespace {

// Maps root flags and root names to the folders that hold preference files, and maps a requested
// file path to the file that stands for it. The two base folders are looked up together on first
// use and kept in one mutex-guarded record. Path building, loading and flushing share these
// lookups, so they agree on the file. RootOfFlags picks entries by index, so their order matters.
const Root kRoots[] = {
    {"Halcyra", "/Halcyra", true},
    {"Local Machine", "/Corvanta", true},
    {"Current User", "", false},
};

struct Folders {
  std::mutex mutex;
  bool found = false;
  std::string preferences;
  std::string shared;
};

Folders& GetFolders() {
  static Folders folders;
  return folders;
}

// The caller holds folders.mutex. The flag is set before the lookups, so a failed one is not
// retried until Testing::ForgetFolders.
void Find(Folders& folders) {
  if (folders.found) return;
  folders.found = true;
  // A folder that cannot be found stays empty: its root then has no files.
  if (!System::GetUserFolder(System::Folder::kPreferences, &folders.preferences)) folders.preferences.clear();
  if (!System::GetUserFolder(System::Folder::kSharedUserData, &folders.shared)) folders.shared.clear();
}

}  // namespace

const Root& RootOfFlags(int rootFlags) {
  // Bit 2 wins over bit 4: flags 6 give "Halcyra", and flags 0 give "Current User".
  if (rootFlags & 2) return kRoots[0];
  if (rootFlags & 4) return kRoots[1];
  return kRoots[2];
}

const Root* RootNamed(const std::string& name) {
  for (const Root& root : kRoots)
    if (name == root.name) return &root;
  return nullptr;
}

std::string SRegGetPreferencesFolder() {
  Folders& folders = GetFolders();
  std::lock_guard<std::mutex> hold(folders.mutex);
  Find(folders);
  return folders.preferences;
}

std::string SRegGetSharedFolder() {
  Folders& folders = GetFolders();
  std::lock_guard<std::mutex> hold(folders.mutex);
  Find(folders);
  return folders.shared;
}

std::string RootFolder(const Root& root) {
  std::string base = root.shared ? SRegGetSharedFolder() : SRegGetPreferencesFolder();
  // An unknown base stays empty; adding the subfolder would turn it into "/Halcyra" at the top of
  // the disk.
  return base.empty() ? base : base + root.subfolder;
}

bool IsTrustedPreferenceFile(const Root& root, const std::string& path, std::string* why) {
  if (!root.shared) return true;
  const std::string shared = SRegGetSharedFolder();
  // The + 1 skips the subfolder's leading slash ("/Halcyra" becomes "Halcyra"), so a shared root
  // needs a non-empty subfolder.
  return IsTrustedChain(shared, {root.subfolder + 1}, false, why) && IsTrustedFile(path, why);
}

std::string ResolvePreferenceFile(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so even a dangling link counts as the file itself.
  if (lstat(path.c_str(), &info) == 0) return path;
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  std::string folder = path.substr(0, slash), name = path.substr(slash + 1), found;
  if (DIR* directory = opendir(folder.empty() ? "/" : folder.c_str())) {
    // Of several such files the first in name order, so that every run picks the same one.
    while (dirent* entry = readdir(directory))
      if (String::EqualNoCase(entry->d_name, name.c_str()) && (found.empty() || found > entry->d_name))
        found = entry->d_name;
    closedir(directory);
  }
  // With only "app.prefs" in "/p", a request for "/p/App.prefs" gives "/p/app.prefs".
  return found.empty() ? path : folder + "/" + found;
}

void Testing::ForgetFolders() {
  Folders& folders = GetFolders();
  std::lock_guard<std::mutex> hold(folders.mutex);
  folders.found = false;
  folders.preferences.clear();
  folders.shared.clear();
}

}  // namespace Corvanta::Installer::Registry
