// Opening an archive's entry, or a writer of a new one, on the archived-file read layer.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Files/Files.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"

namespace Corvanta::Varko {
namespace {

// The handler kind is settled before the allocation because its size, and that of the error
// handler, are part of the handle's allocation. Without an archive the choice is made as for one
// that is not writable.
System_Varko::IOHandle* AllocFor(const char* name, const Archive* archive, const FileEntry* entry, uint32_t flags) {
  const System_Varko::HandlerKind kind =
      System_Varko::ChooseHandlerKind(entry, flags, archive && (archive->flags & kArchiveWritable));
  return System_Varko::AllocArchivedFileIOHandle(name, archive, entry, flags, System_Varko::HandlerSize(kind),
                                                 ErrorHandlerSize(flags));
}

// The lock covers just this read of the flags, and either checksum kind is enough for a yes.
bool KeepsChecksums(Archive* archive) {
  Lock::ScopedLock hold(archive->lock);
  return archive->checksumFlags & (kChecksumCrc32 | kChecksumMd5);
}

// Opens the handle and sets up its raw-chunk checks; a failure closes what was opened.
bool OpenOn(System_Varko::IOHandle* handle, uint32_t layers, System_Varko::IORequest* request, Archive* archive,
            bool rawChecks, uint32_t flags, ArchiveFileHandle** out) {
  if (!System_Varko::OpenIOHandle(handle, layers, request, out)) return false;
  // The raw-chunk checks attach to the IO handle inside the new cell, so they can come only after
  // the open has succeeded.
  if (rawChecks && !AttachRawMD5Validation((*out)->io, archive->header.rawChunkSize, flags)) {
    (void)System_Varko::ReleaseIOHandle(out);  // nothing was written through it
    return false;
  }
  return true;
}

}  // namespace

bool OpenArchivedFile(const char* name, ArchiveHandle found, Archive* archive, const FileEntry* entry,
                      uint32_t blockIndex, uint32_t flags, ArchiveFileHandle** out) {
  *out = nullptr;
  uint32_t layers = System_Varko::kLayerArchivedFile;
  if (flags & kOpenLock) layers |= System_Varko::kLayerLock;
  // KeepsChecksums takes the archive lock itself and has released it before the scoped lock below
  // is taken. That second lock is the one PrepareArchiveForWriting needs its caller to hold, and
  // it ends with this block, before the handle is allocated.
  if (flags & kOpenInPlace) {
    if (KeepsChecksums(archive)) layers |= System_Varko::kLayerVerify;
    Lock::ScopedLock hold(archive->lock);
    // A rewrite in place changes the archive; without its backup and write-back it must not start.
    if (!PrepareArchiveForWriting(archive)) return false;
  }
  if (entry->flags & kFileMetadataMask) layers |= System_Varko::kLayerMetadata;
  System_Varko::IOHandle* handle = AllocFor(name, archive, entry, flags);
  if (!handle) return false;
  handle->archive = archive;
  handle->foundIn = found;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOOpen, handle);
  request.name = name;
  request.flags = flags;
  request.entry = entry;
  request.blockIndex = blockIndex;
  // Entries with any metadata flag get the metadata layer above and no raw-chunk checks; a chunk
  // size of 0 means the archive has no raw chunks to check.
  const bool rawChecks = !(entry->flags & kFileMetadataMask) && archive->header.rawChunkSize > 0;
  return OpenOn(handle, layers, &request, archive, rawChecks, flags, out);
}

bool OpenNewFile(const char* name, Archive* archive, uint32_t ioFlags, const FileEntry* entry, uint32_t blockIndex,
                 ArchiveFileHandle** out) {
  *out = nullptr;
  // A writer is opened read-write whatever the caller passed, and the handler kind is chosen from
  // these widened flags too.
  const uint32_t flags = ioFlags | kOpenReadWrite;
  uint32_t layers = System_Varko::kLayerArchivedFile;
  if (entry->flags & kFileDelta) layers |= System_Varko::kLayerDelta;
  if (ioFlags & kOpenLock) layers |= System_Varko::kLayerLock;
  // A raw writer goes without the verify layer even when the archive keeps checksums.
  if (!(ioFlags & kOpenRaw) && KeepsChecksums(archive)) layers |= System_Varko::kLayerVerify;
  System_Varko::IOHandle* handle = AllocFor(name, archive, entry, flags);
  if (!handle) return false;
  handle->archive = archive;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOOpen, handle);
  request.name = name;
  request.flags = flags;
  request.entry = entry;
  request.blockIndex = blockIndex;
  // A new entry has no stored size yet, so its announced file size decides: SFileCreateFile with
  // size 0 gets no raw-chunk checks, with size 5000 it does.
  const bool rawChecks = archive->header.rawChunkSize > 0 && (entry->storedSize || entry->fileSize);
  return OpenOn(handle, layers, &request, archive, rawChecks, flags, out);
}

bool CreateLooseFile(const char* path, uint32_t flags, ArchiveFileHandle** out) {
  *out = nullptr;
  // The folders come first, as the file cannot be made without them. Flags other than these two
  // are not passed to the disk open, and a failure of either step reports the same error.
  if (!File::EnsureParentDirectory(path) ||
      !System_Varko::OpenDiskFileIO(path, flags & (kOpenLooseWholeName | kOpenLock), out))
    return Fail(SFILE_ERROR_FILE_INVALID, "CreateLooseFile - SFILE_ERROR_FILE_INVALID - %s", path);
  return true;
}

}  // namespace Corvanta::Varko
