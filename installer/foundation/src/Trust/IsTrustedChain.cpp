// Who may have put a file or folder where the installer finds it: the owner and the mode of every
// object on the way, never following a link.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Corvanta/Installer/Foundation/Test/TrustTesting.h"
#include "Corvanta/Installer/Foundation/Trust.h"
#include "Corvanta/Platform/Spawn.h"

namespace Corvanta::Installer {
namespace {
constexpr int kMaxTreeDepth = 64;

std::atomic<Testing::FileFactsSource> factsSource{nullptr};

bool Lstat(const std::string& path, struct stat* out) { return ::lstat(path.c_str(), out) == 0; }

Testing::FileFactsSource GetFileFactsSource() {
  Testing::FileFactsSource source = factsSource.load();
  return source ? source : Lstat;
}

// Root, and the user the installer runs for: the one who called sudo or pkexec, else this process's own.
bool IsTrustedOwner(uid_t uid) {
  if (uid == 0) return true;
  Platform::UserIdentity user;
  switch (Platform::FindInvokingUser(&user)) {
    case Platform::InvokingUser::kFound:
      return uid == user.uid;
    case Platform::InvokingUser::kUnresolvable:
      return false;
    case Platform::InvokingUser::kNone:
      break;
  }
  return uid == ::geteuid();
}

// False with *why for an object that must not be trusted; *missing for one that does not exist.
bool IsTrustedObject(const std::string& path, bool mustBeFolder, bool* missing, std::string* why) {
  struct stat info {};
  errno = 0;
  if (!GetFileFactsSource()(path, &info)) {
    *missing = errno == ENOENT;
    *why = "'" + path + "' cannot be examined: " + std::strerror(errno);
    return false;
  }
  *missing = false;
  if (S_ISLNK(info.st_mode)) {
    *why = "'" + path + "' is a symbolic link";
  } else if (!S_ISDIR(info.st_mode) && (mustBeFolder || !S_ISREG(info.st_mode))) {
    *why = "'" + path + (mustBeFolder ? "' is no folder" : "' is neither a file nor a folder");
  } else if (!IsTrustedOwner(info.st_uid)) {
    *why = "'" + path + "' belongs to user " + std::to_string(info.st_uid);
  } else if (info.st_mode & (S_IWGRP | S_IWOTH)) {
    *why = "'" + path + "' can be written by other users";
  } else {
    return true;
  }
  return false;
}

bool IsTrustedTree(const std::string& folder, int depth, std::string* why) {
  if (depth > kMaxTreeDepth) {
    *why = "'" + folder + "' lies too deep";
    return false;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) {
    *why = "'" + folder + "' cannot be listed: " + std::strerror(errno);
    return false;
  }
  while (dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    bool missing = false;
    if (!IsTrustedObject(path, false, &missing, why)) return false;
    struct stat info {};
    if (GetFileFactsSource()(path, &info) && S_ISDIR(info.st_mode) && !IsTrustedTree(path, depth + 1, why))
      return false;
  }
  return true;
}
}  // namespace

void Testing::SetTrustFileFacts(FileFactsSource source) { factsSource.store(source); }

bool IsTrustedChain(const std::string& folder, const std::vector<std::string>& components, bool wholeTree,
                    std::string* why) {
  std::string path = folder;
  for (size_t i = 0;; ++i) {
    const bool last = i == components.size();
    bool missing = false;
    if (!IsTrustedObject(path, true, &missing, why)) return missing && !wholeTree;  // made by us later
    if (last) return !wholeTree || IsTrustedTree(path, 0, why);
    path += "/" + components[i];
  }
}

bool IsTrustedFile(const std::string& path, std::string* why) {
  bool missing = false;
  if (IsTrustedObject(path, false, &missing, why)) {
    struct stat info {};
    if (!GetFileFactsSource()(path, &info) || !S_ISDIR(info.st_mode)) return true;
    *why = "'" + path + "' is a folder";
    return false;
  }
  return missing;  // nothing there, nothing to distrust
}

}  // namespace Corvanta::Installer
