// Opening disk files through the IO stack.
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace File = Corvanta::File;

namespace {
bool Open(const char* path, uint32_t flags, const char* name, bool existing, ArchiveFileHandle** out) {
  // The disk layer reads and writes at explicit offsets, so a read-write open is not positioned at
  // the end (that would be a seek per open that nothing uses).
  uint32_t mode = (flags & kOpenFileReadWrite) ? File::kModeReadNoLock | File::kModeWrite | File::kModeRead
                                               : File::kModeExisting | File::kModeReadNoLock | File::kModeRead;
  if (existing) mode |= File::kModeExisting;
  if (flags & kOpenFileEmptyLayers) mode |= File::kModeNoCache;
  // The file system's refresh mode is a write mode: a read-only open never asks for it, so that
  // an archive on media that cannot be written opens (its size is then read once, at the open).
  if ((flags & kOpenFileDiskRefresh) && (flags & kOpenFileReadWrite)) mode |= File::kModeWriteRefresh;

  uint32_t layers = kLayerDisk;
  if (flags & kOpenFileLock) layers |= kLayerLock;
  if (flags & kOpenFileBlockChecksums) layers |= kLayerBlockChecksum;
  if (flags & kOpenFileEmptyLayers) layers |= kLayerEmpty | kLayerAlignUnit;

  IORequest request = MakeIORequest(kIOOpen, nullptr);
  request.name = name ? name : path;
  request.path = path;
  request.flags = mode;
  return OpenIOHandle(NewIOHandle(), layers, &request, out);
}
}  // namespace

bool OpenFileIO(const char* path, uint32_t flags, const char* name, ArchiveFileHandle** out) {
  return Open(path, flags, name, false, out);
}

bool OpenExistingFileIO(const char* path, uint32_t flags, ArchiveFileHandle** out) {
  return Open(path, flags, nullptr, true, out);
}

bool OpenDiskFileIO(const char* path, uint32_t flags, ArchiveFileHandle** out) {
  // Read and write, created: exclusively, or created or truncated with flag 0x1.
  uint32_t mode = File::kModeCreate | File::kModeReadNoLock | File::kModeWrite | File::kModeRead;
  if (!(flags & kOpenFileRead)) mode |= File::kModeExclusive;
  IORequest request = MakeIORequest(kIOOpen, nullptr);
  request.name = path;
  request.path = path;
  request.flags = mode;
  uint32_t layers = kLayerDisk;
  if (flags & kOpenFileLock) layers |= kLayerLock;
  return OpenIOHandle(NewIOHandle(), layers, &request, out);
}

}  // namespace System_Varko
