// The scoped holder of one archive reference, with or without the archive lock.
#include "Registry/Registry.h"

namespace Corvanta::Varko {

bool ArchiveRef::Take(ArchiveHandle handle) {
  archive_ = GetArchivePtr(handle, true);
  if (archive_ && locks_) archive_->lock.Lock();
  return archive_ != nullptr;
}

bool ArchiveRef::AcquireLocked(ArchiveHandle handle) {
  (void)Release();  // a holder is filled afresh; the old archive's result is not this call's
  locks_ = true;
  return Take(handle);
}

bool ArchiveRef::Acquire(ArchiveHandle handle) {
  (void)Release();  // as above
  locks_ = false;
  return Take(handle);
}

bool ArchiveRef::Reassign(ArchiveHandle handle) {
  (void)Release();  // the holder moves on; a failed write-back of the old archive was reported by it
  return Take(handle);
}

bool ArchiveRef::Release() {
  Archive* archive = archive_;
  if (!archive) return true;
  archive_ = nullptr;
  // Unlocked first: the release may destroy the archive and its lock.
  if (locks_) archive->lock.Unlock();
  return ReleaseArchivePtr(archive);
}

}  // namespace Corvanta::Varko
