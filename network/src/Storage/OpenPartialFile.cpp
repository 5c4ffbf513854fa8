// Opening a "ptv3" partial file: its folder, its lock, then up to 11 attempts at opening and
// loading it.
#include "Corvanta/Error.h"
#include "Storage/StorageInternal.h"

namespace Corvanta::Storage {

PartialFile* OpenPartialFile(File::Layer* layer, const char* name, uint64_t dataSize, uint32_t fileVersion,
                             File::PreallocateParams* preallocation) {
  if (!name || !File::EnsureParentDirectory(name)) return nullptr;  // it has reported why
  LockFile lock;
  lock.name = std::string(name) + ".lock";
  lock.handle = CreateLockFile(lock.name.c_str());  // not held: the file may still be read

  for (int32_t attempt = 1; attempt <= Internal::kOpenAttempts; ++attempt) {
    if (preallocation && preallocation->status == File::kPreallocateCancelled) break;
    const int32_t before = Internal::NewestRecordIndex();
    File::Handle* data = nullptr;
    if (Internal::OpenBeneath(layer, name, Internal::kDataFileMode, &data)) {
      auto* file = new PartialFile(dataSize, fileVersion, name);
      file->data_ = data;
      if (preallocation) file->preallocation_ = *preallocation;
      file->preallocation_.status = preallocation ? preallocation->status : 1;
      if (file->preallocation_.blockSize == 0) file->preallocation_.blockSize = 1000000;
      file->lock_ = lock;
      if (file->Load()) {
        file->open_ = true;
        if (preallocation) preallocation->status = file->preallocation_.status;
        return file;
      }
      if (preallocation) preallocation->status = file->preallocation_.status;
      // The lock outlives the attempt; the file object does not.
      lock = file->lock_;
      file->lock_ = LockFile{};
      (void)File::Close(file->data_);  // nothing was written that a later attempt needs
      file->data_ = nullptr;
      delete file;
      if (Internal::RecordSince(before, Error::kCategoryPartialFile)) break;  // the disk will not change its mind
    }
    if (attempt < Internal::kOpenAttempts) Internal::SleepBetweenAttempts(Internal::OpenWaitMs(attempt));
  }
  ReleaseLockFile(lock);
  return nullptr;
}

}  // namespace Corvanta::Storage
