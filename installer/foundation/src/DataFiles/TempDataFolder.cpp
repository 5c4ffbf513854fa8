// The per-run temporary data folder: made fresh inside the user's private temporary folder, so
// that nothing in it was put there before this run, and held by its run through a locked file
// beside it, so that another run's sweep can tell it from the folder of a run that is gone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/System.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {
namespace {

// A run whose number is taken (an earlier run whose up-time wrapped to the same value, or
// something planted under the name) moves on to the next number.
constexpr uint32_t kNameAttempts = 256;

// A folder without a lock file was made by a version that kept none: it is stale only when nothing
// has changed in it for far longer than any install runs.
constexpr int64_t kUnlockedFolderStaleSeconds = 24 * 60 * 60;

std::mutex folderMutex;
bool folderMade = false;  // guarded by folderMutex
std::string folderPath;   // guarded by folderMutex; written only while folderMade is false
int folderLock = -1;      // guarded by folderMutex; the locked lock file, held until the process ends

// The folder exists as a real folder of ours that only we can reach.
bool IsPrivateFolder(const std::string& posix) {
  struct stat info {};
  return lstat(posix.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == 0700;
}

// The lock file beside the folder is made and locked before the folder exists: a sweep, which
// looks only at folders, never finds a live run's folder with its lock free.
std::string MakeTempDataFolder() {
  std::string base;
  if (!System::GetUserFolder(System::Folder::kTemporary, &base)) return "";  // it has reported why
  std::string windows = PathToWindows(base);
  if (windows.empty() || windows.back() != '\\') windows += '\\';

  uint32_t number = uint32_t(Time::GetElapsedUs());
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt, ++number) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%08x\\", kTempDataFolderPrefix, number);
    std::string path = windows + name;
    std::string posix = PathToPosix(path);
    posix.pop_back();
    const std::string lockPath = GetTempDataFolderLockPath(posix);
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 && errno == EEXIST) continue;
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const int failure = errno;
      if (lock >= 0) {
        close(lock);
        (void)unlink(lockPath.c_str());  // best effort: only a name is left otherwise
      }
      Error::FailErrno(failure, Error::kCategoryFile, "GetTempDataFolder - cannot lock %s: %s", lockPath.c_str(),
                       std::strerror(failure));
      return "";
    }
    if (mkdir(posix.c_str(), 0700) != 0) {
      const int failure = errno;
      close(lock);
      (void)unlink(lockPath.c_str());  // best effort: only a name is left otherwise
      if (failure == EEXIST) continue;
      Error::FailErrno(failure, Error::kCategoryFile, "GetTempDataFolder - cannot create %s: %s", posix.c_str(),
                       std::strerror(failure));
      return "";
    }
    folderLock = lock;
    // The umask may have taken owner bits; no other bit is ever given.
    if (chmod(posix.c_str(), 0700) != 0 || !IsPrivateFolder(posix)) {
      Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                  "GetTempDataFolder - %s is not a private folder of this user", posix.c_str());
      return "";
    }
    return path;
  }
  Error::Fail(Error::kBadArgument, Error::kCategoryFile,
              "GetTempDataFolder - no free name for the temporary data folder in %s", base.c_str());
  return "";
}

}  // namespace

const std::string& GetTempDataFolder() {
  std::lock_guard<std::mutex> guard(folderMutex);
  if (!folderMade) {
    folderPath = MakeTempDataFolder();
    folderMade = true;
  }
  return folderPath;
}

InstallerStatus RequireTempDataFolder() {
  if (!GetTempDataFolder().empty()) return InstallerStatus::OK;
  return InstallerStatus::MakeError(
      FormatLocalizedString("The temporary data folder could not be created. {ContactTechSupport} (GetTempDataFolder)"));
}

std::string GetTempDataFolderLockPath(const std::string& folder) {
  return PathTrimTrailingSeparators(folder) + kTempDataFolderLockExtension;
}

bool IsStaleTempDataFolder(const std::string& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  const std::string lockPath = GetTempDataFolderLockPath(folder);
  const int fd = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return false;  // a lock file that cannot be opened may still be held
    const int64_t changed = (int64_t(info.st_mtim.tv_sec) - Time::kEpoch2000) * Time::kNsPerSecond;
    return Time::GetTimestamp() - changed > kUnlockedFolderStaleSeconds * Time::kNsPerSecond;
  }
  // Only the run that made the folder ever holds its lock, and its end, however it came, freed it.
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

void Testing::ForgetTempDataFolder() {
  std::lock_guard<std::mutex> guard(folderMutex);
  folderMade = false;
  folderPath.clear();
  // As at the end of the run that made it.
  if (folderLock >= 0) close(folderLock);
  folderLock = -1;
}

}  // namespace Corvanta::Installer
