// Working directory, enumeration, create and remove directory, and delete of the POSIX layer.
// Removing a whole tree is in PosixRemoveTree.cpp.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Corvanta/Error.h"
#include "File/Posix.h"

namespace Corvanta::File::Posix {
namespace {
// A failing call whose handler reports no record still leaves its own code, not an older one.
uint8_t FailQuietly(int e) {
  Error::SetSystemError(e);
  Error::SetLastError(Error::kSystemErrorBase + uint32_t(e));
  return 0;
}

// A directory made by root belongs to the user who logged in (the installer runs elevated on
// the user's behalf); a failure here leaves it to root.
void GiveToLoginUser(const char* path) {
  if (::geteuid() != 0) return;
  char login[LOGIN_NAME_MAX + 1];
  if (::getlogin_r(login, sizeof login) != 0) return;
  struct passwd entry, *found = nullptr;
  char buffer[4096];
  if (::getpwnam_r(login, &entry, buffer, sizeof buffer, &found) != 0 || !found) return;
  if (found->pw_uid != 0) (void)::lchown(path, found->pw_uid, gid_t(-1));
}

bool MakeOne(const char* path) {
  struct stat st;
  if (::stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  // 0777 under the process's creation mask: the user's umask decides who else may write.
  if (::mkdir(path, 0777) == 0) {
    GiveToLoginUser(path);
    return true;
  }
  int e = errno;
  if (e == EEXIST && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return true;  // made meanwhile
  errno = e;
  return false;
}
}  // namespace

uint8_t SetWorkingDirectory(Layer*, Request* request) {
  Path path(request->path);
  if (path.IsNull()) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix SetWorkingDirectory - No path");
  if (!path.Check("Posix SetWorkingDirectory")) return 0;
  if (::chdir(path.c_str()) != 0) return FailQuietly(errno);
  return 1;
}

uint8_t GetWorkingDirectory(Layer*, Request* request) {
  if (!request->outBuffer || request->outSize < 1) {
    Error::SetLastError(Error::kBadArgument);
    return 0;
  }
  request->outBuffer[0] = '\0';
  if (!::getcwd(request->outBuffer, request->outSize)) {
    request->outBuffer[0] = '\0';
    return FailQuietly(errno);
  }
  return 1;
}

EntryKind ClassifyEntry(unsigned char dirType, const char* fullPath, bool doNotFollowLinks) {
  if (dirType == DT_UNKNOWN) {
    // The file system did not say: look at the entry itself, never at what a link points to.
    struct stat st;
    if (::lstat(fullPath, &st) != 0) return errno == ENOENT ? EntryKind::kSkip : EntryKind::kError;
    if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
    if (S_ISREG(st.st_mode)) return EntryKind::kFile;
    if (!S_ISLNK(st.st_mode)) return EntryKind::kSkip;
    dirType = DT_LNK;
  }
  switch (dirType) {
    case DT_DIR:
      return EntryKind::kDirectory;
    case DT_REG:
      return EntryKind::kFile;
    case DT_LNK: {
      if (doNotFollowLinks) return EntryKind::kFile;
      char* resolved = ::realpath(fullPath, nullptr);
      if (!resolved) return EntryKind::kSkip;
      uint32_t type = File::GetFileType(resolved);
      std::free(resolved);
      return type == kTypeDirectory ? EntryKind::kDirectory : type == kTypeFile ? EntryKind::kFile : EntryKind::kSkip;
    }
    default:
      return EntryKind::kSkip;
  }
}

uint8_t ProcessDirFast(Layer*, Request* request) {
  Path path(request->path);
  if (!path.Check("Posix ProcessDirFast")) return 0;
  if (!request->callback) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix ProcessDirFast - No callback");
  DIR* dir = ::opendir(path.c_str());
  if (!dir) {
    int e = errno;
    return Error::FailErrno(e, Error::kCategoryFile, "Posix ProcessDirFast (%d) - %s", e, path.c_str());
  }
  std::string full(path.c_str());
  if (full.empty() || full.back() != '/') full += '/';
  const size_t base = full.size();
  const bool doNotFollow = request->mode != 0;
  uint8_t result = 1;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) {
        int e = errno;
        result = Error::FailErrno(e, Error::kCategoryFile, "Posix ProcessDirFast (%d) - %s", e, path.c_str());
      }
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    full.resize(base);
    full += name;
    EntryKind kind = ClassifyEntry(entry->d_type, full.c_str(), doNotFollow);
    if (kind == EntryKind::kSkip) continue;
    if (kind == EntryKind::kError) {
      int e = errno;
      result = Error::FailErrno(e, Error::kCategoryFile, "Posix ProcessDirFast (%d) - %s", e, full.c_str());
      break;
    }
    DirEntry record{path.c_str(), name, request->callbackContext, kind == EntryKind::kDirectory ? 1u : 0u};
    if (!request->callback(&record)) {
      result = 0;
      break;
    }
  }
  ::closedir(dir);
  return result;
}

uint8_t CreateDirectory(Layer*, Request* request) {
  // umaskZero is not honoured: directories are always made under the user's creation mask.
  Path path(request->path);
  if (path.IsNull()) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix CreateDirectory - No path");
  if (!path.Check("Posix CreateDirectory")) return 0;
  char* p = path.get();
  if (request->createParents) {
    for (size_t i = 0; i < path.Length(); ++i) {
      if (p[i] != '/') continue;
      size_t cut = i == 0 ? 1 : i;  // the first prefix of an absolute path is "/"
      char saved = p[cut];
      p[cut] = '\0';
      bool made = MakeOne(p);
      int e = errno;
      p[cut] = saved;
      if (!made) {
        Error::SetSystemError(e);
        return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix CreateDirectory (%d) - %s", e, p);
      }
    }
  }
  if (!MakeOne(p)) {
    int e = errno;
    Error::SetSystemError(e);
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix CreateDirectory (%d) - %s", e, p);
  }
  return 1;
}

uint8_t RemoveDirectory(Layer*, Request* request) {
  Path path(request->path);
  if (path.IsNull()) return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "Posix RemoveDirectory - No path");
  if (!path.Check("Posix RemoveDirectory")) return 0;
  if (request->mode & kRemoveContents) return RemoveTree(path.c_str(), request->mode);
  if (::rmdir(path.c_str()) != 0) return FailQuietly(errno);
  return 1;
}

uint8_t Delete(Layer*, Request* request) {
  Path path(request->path);
  if (!path.Check("Posix Delete")) return 0;
  if (::unlink(path.c_str()) != 0) return FailQuietly(errno);
  return 1;
}

}  // namespace Corvanta::File::Posix
