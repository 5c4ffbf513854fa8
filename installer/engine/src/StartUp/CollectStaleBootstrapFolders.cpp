#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Engine/Shutdown.h"
#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Platform/Spawn.h"

namespace Corvanta::Installer {
namespace {

// The user the installer works for: the one who invoked it through sudo or pkexec, else the one it
// runs as. False when that cannot be told.
bool InvokingUserId(uid_t* uid) {
  Platform::UserIdentity user;
  switch (Platform::FindInvokingUser(&user)) {
    case Platform::InvokingUser::kFound:
      *uid = user.uid;
      return true;
    case Platform::InvokingUser::kNone:
      *uid = ::geteuid();
      return true;
    case Platform::InvokingUser::kUnresolvable:
      return false;
  }
  return false;
}

}  // namespace

uint8_t CollectStaleBootstrapFolders(const File::DirEntry* entry) {
  const std::string& launchFolder = *static_cast<const std::string*>(entry->context);
  char path[1024];
  if (!SFileMakeFullPath(path, sizeof path, entry->directory, entry->name)) return 1;
  if (std::string(entry->name).find(kBootstrapFolderPrefix) == std::string::npos) return 1;
  // Never the copy the installer runs from (nor a folder that holds it).
  if (launchFolder.find(path) != std::string::npos) return 1;
  // The parent folder may be shared with other users (a temporary folder): a name planted there,
  // a link or a folder of someone else, is not ours to delete.
  struct stat info {};
  uid_t user = 0;
  if (::lstat(path, &info) != 0 || !S_ISDIR(info.st_mode) || !InvokingUserId(&user) || info.st_uid != user) return 1;
  ListFolderForDeletion(path);
  return 1;
}

}  // namespace Corvanta::Installer
