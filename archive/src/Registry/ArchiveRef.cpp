// The scoped holder of one archive reference, with or without the archive lock.
#include "Corvanta/ThreadSafety.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {

// The lock is taken here and given back in Release, as the holder says: the analysis cannot follow
// a lock across the holder's calls.
bool ArchiveRef::Take(ArchiveHandle handle) NO_THREAD_SAFETY_ANALYSIS {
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

bool ArchiveRef::Release() NO_THREAD_SAFETY_ANALYSIS {
  Archive* archive = archive_;
  if (!archive) return true;
  archive_ = nullptr;
  // Unlocked first: the release may destroy the archive and its lock.
  if (locks_) archive->lock.Unlock();
  return ReleaseArchivePtr(archive);
}

}  // namespace Corvanta::Varko
