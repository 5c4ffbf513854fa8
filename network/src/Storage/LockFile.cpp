// The lock files of partial files: held with an exclusive flock while the file is open, touched
// after every bitfield write, deleted while still held when released.
#include <sys/stat.h>

#include "Corvanta/Error.h"
#include "Corvanta/Time.h"
#include "Storage/StorageInternal.h"

namespace Corvanta::Storage {
namespace {
constexpr int32_t kLockAttempts = 4;

// Whether the descriptor locked is the file at the path: a holder that released its lock deletes
// the file while holding it, so a lock taken on a file that is no longer at the path protects
// nothing.
bool StillAtPath(File::Handle* handle, const char* name) {
  const File::PosixHandle* posix = File::AsPosix(handle);
  struct stat held {}, named {};
  if (!posix || posix->fd < 0 || ::fstat(posix->fd, &held) != 0) return false;
  const std::string path = Internal::SlashPath(name);
  return ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

void CloseBeneath(File::Handle* handle) {
  File::Layer* stack = nullptr;
  File::FileStack_Streaming::AcquireUnderlyingStack(&stack);
  File::Request request{};
  request.op = File::kOpClose;
  request.infoSelect = -1;
  request.handle = handle;
  (void)File::Dispatch(&stack, &request);  // an empty file: nothing of it can be lost
  File::ReleaseLayer(stack);
}
}  // namespace

File::Handle* CreateLockFile(const char* name) {
  const bool previous = File::SetAdvisoryLockOnOpen(true);
  File::Handle* handle = nullptr;
  for (int32_t attempt = 0; attempt < kLockAttempts && !handle; ++attempt) {
    if (!Internal::OpenBeneath(nullptr, name, Internal::kLockFileMode, &handle)) break;
    if (StillAtPath(handle, name)) break;
    CloseBeneath(handle);  // deleted by its last holder meanwhile: lock the new one
    handle = nullptr;
  }
  File::SetAdvisoryLockOnOpen(previous);
  if (handle) return handle;
  char text[1200];
  std::snprintf(text, sizeof text, "%s - Fail to create lock: %s", "CreateLockFile", name ? name : "");
  Error::Report(Error::kLockFileNotCreated, text, Error::kCategoryLockFile);
  Error::SetLastError(Error::kLockFileNotCreated);
  return nullptr;
}

bool IsLockStale(const LockFile& lock, int64_t limitSeconds) {
  if (lock.Held()) return false;
  File::Info info{};
  File::Layer* stack = nullptr;
  File::FileStack_Streaming::AcquireUnderlyingStack(&stack);
  File::Request request{};
  request.op = File::kOpInfo;
  request.infoSelect = -1;
  request.path = lock.name.c_str();
  request.info = &request.infoStorage;
  const bool known = File::Dispatch(&stack, &request) && request.info;
  if (known) info = *request.info;
  File::ReleaseLayer(stack);
  if (!known || info.type == File::kTypeNone) return true;
  return Time::GetTimestamp() - info.modificationTime > limitSeconds * Time::kNsPerSecond;
}

void TouchLockFile(LockFile& lock) {
  if (lock.Held()) (void)File::SetModificationTime(lock.handle, Time::GetTimestamp());  // a hint to others only
}

void ReleaseLockFile(LockFile& lock) {
  if (!lock.Held()) return;
  File::Layer* stack = nullptr;
  File::FileStack_Streaming::AcquireUnderlyingStack(&stack);
  File::Request request{};
  request.op = File::kOpDelete;
  request.infoSelect = -1;
  request.path = lock.name.c_str();
  (void)File::Dispatch(&stack, &request);  // one left behind is taken over by the next holder
  File::ReleaseLayer(stack);
  CloseBeneath(lock.handle);
  lock.handle = nullptr;
}

}  // namespace Corvanta::Storage
