// Reserving a partial file's space by the ways its open mode allows.
#include "Corvanta/Network/Storage.h"

namespace Corvanta::Storage {

bool Preallocate(File::Handle* handle, File::PreallocateParams* preallocation) {
  const File::PosixHandle* posix = File::AsPosix(handle);
  if (!posix || !preallocation) return false;
  const uint32_t mode = posix->mode;
  if ((mode & File::kModePreallocateFast) && File::PreallocateFast(handle, preallocation)) return true;
  return (mode & File::kModePreallocateSlow) && File::PreallocateSlow(handle, preallocation);
}

}  // namespace Corvanta::Storage
