// The per-run temporary data folder: made fresh inside the user's private temporary folder, so
// that nothing in it was put there before this run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/DataFiles.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"
#include "Corvanta/System.h"
#include "Corvanta/Time.h"
#include "DataFiles/DataFilesTesting.h"

namespace Corvanta::Installer {
namespace {

// A run whose number is taken (an earlier run whose up-time wrapped to the same value, or
// something planted under the name) moves on to the next number.
constexpr uint32_t kNameAttempts = 256;

std::mutex folderMutex;
bool folderMade = false;  // guarded by folderMutex
std::string folderPath;   // guarded by folderMutex; written only while folderMade is false

// The folder exists as a real folder of ours that only we can reach.
bool IsPrivateFolder(const std::string& posix) {
  struct stat info {};
  return lstat(posix.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == 0700;
}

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
    if (mkdir(posix.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      Error::FailErrno(errno, Error::kCategoryFile, "GetTempDataFolder - cannot create %s: %s", posix.c_str(),
                       std::strerror(errno));
      return "";
    }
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

void Testing::ForgetTempDataFolder() {
  std::lock_guard<std::mutex> guard(folderMutex);
  folderMade = false;
  folderPath.clear();
}

}  // namespace Corvanta::Installer
